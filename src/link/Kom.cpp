#include "link/Kom.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <utility>

#include "link/CommandLine.h"
#include "link/Komunikace.h"
#include "platform/GuiThread.h"
#include "platform/MessageBox.h"
#include "platform/StrUtils.h"
#include "platform/Texts.h"

namespace {

bool Erased(QStringView digits) {
  return std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'F'; });
}

}  // namespace

TKom::TKom(TTransferReceiver rx, TKomunikace& link, const PopisType& languageTable)
    : LanguageTable(languageTable), rx_(std::move(rx)), link_(link), paceTimer_(new QTimer(this)) {
  paceTimer_->setSingleShot(true);
  connect(paceTimer_, &QTimer::timeout, this, &TKom::ShowLatest);
  start();
}

std::shared_ptr<TKom> TKom::Create(TTransferReceiver rx, TKomunikace& link, const PopisType& languageTable) {
  return std::shared_ptr<TKom>(new TKom(std::move(rx), link, languageTable), &TKom::Release);
}

void TKom::Release(TKom* kom) {
  kom->Finish();
  // Still inside a GUI call: it ends once that call has returned.
  connect(kom, &QThread::finished, kom, &QObject::deleteLater);
  if (!kom->isRunning()) delete kom;
}

TKom::~TKom() { wait(); }

void TKom::Finish() {
  {
    std::lock_guard lock(lock_);
    terminate_ = true;
    command_.clear();
  }
  wake_.notify_all();
  link_.WakeInputWait();
  if (!isRunning() || guiCalls_ > 0) return;
  // The thread may be waiting for a call on the GUI thread: keep serving them.
  QEventLoop loop;
  connect(this, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  if (!isFinished()) loop.exec();
}

void TKom::OnGui(const std::function<void()>& fn) {
  // The GUI thread watches the link while this thread waits for it.
  TKomunikace::WatchBreak watchBreak(link_);
  kvx::RunOnGuiThread([&] {
    ++guiCalls_;
    fn();
    --guiCalls_;
  });
}

QString TKom::Command() const {
  std::lock_guard lock(lock_);
  return command_;
}

void TKom::SetCommand(const QString& command) {
  {
    std::lock_guard lock(lock_);
    command_ = command;
  }
  wake_.notify_all();
  link_.WakeInputWait();
}

bool TKom::RunTransfer(const QString& command) {
  if (!CommForm) return false;
  const auto self = shared_from_this();
  TKomunikace::Guard guard(link_);
  Succeeded = false;
  // Only here: a Cancel pressed as soon as the window shows must stand.
  CommForm->Cancelled = false;
  pace_.Restart();
  SetCommand(command);
  CommForm->ShowModal();
  return Succeeded;
}

void TKom::StopCommand() {
  const auto self = shared_from_this();
  bool idle = false;
  {
    std::lock_guard lock(lock_);
    command_.clear();
    // The thread sets Idle under the lock: when it is clear now, the thread
    // has taken a command and will say when it is idle again.
    idle = Idle;
  }
  wake_.notify_all();
  link_.WakeInputWait();
  if (idle || isFinished()) return;
  QEventLoop loop;
  connect(this, &TKom::idleReached, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  connect(this, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  if (!Idle && !isFinished()) loop.exec();
}

void TKom::run() { Execute(); }

void TKom::Execute() {
  std::unique_lock lock(lock_);
  while (!terminate_) {
    const QString command = command_;
    // Taken with the command: a change after this ends the online wait below.
    const std::uint64_t wakes = link_.InputWakes();
    if (command.isEmpty()) {
      setPriority(QThread::NormalPriority);
      Idle = true;
      lock.unlock();
      emit idleReached();
      lock.lock();
      wake_.wait(lock, [&] { return terminate_ || !command_.isEmpty(); });
      continue;
    }
    Idle = false;
    lock.unlock();
    if (command == kDownload || command == kUpload) {
      bool ok = false;
      try {
        // The replies come straight to this thread.
        TKomunikace::OwnWatch watch(link_);
        ok = command == kDownload ? Download() : Upload();
      } catch (const std::exception&) {
        Fail(command == kDownload ? kvx::txt::kReasonNotRead : kvx::txt::kReasonNotWritten);
        ok = false;
      }
      lock.lock();
      Succeeded = ok;
      // Cleared before the window closes, so that the next command is never wiped.
      if (command_ == command) command_.clear();
      lock.unlock();
      CloseCommForm();
    } else if (command == kOnline) {
      setPriority(QThread::IdlePriority);
      // Asleep until the receiver sends or the command changes; the keep-alive's
      // period bounds the wait.
      const auto deadline =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(link_.Timing().KeepAliveMs);
      if (link_.WaitForInput(deadline, wakes)) OnGui([this] { PollEvent(); });
    } else {
      // Not a command of ours: wait for another.
      lock.lock();
      wake_.wait(lock, [&] { return terminate_ || command_ != command; });
      continue;
    }
    lock.lock();
  }
}

bool TKom::Stopping() const {
  {
    std::lock_guard lock(lock_);
    if (terminate_) return true;
  }
  return CommForm && CommForm->Cancelled;
}

void TKom::SetProgress(double value) {
  const int percent = static_cast<int>(std::lrint(std::clamp(value, -1e9, 1e9)));
  Progress = percent;
  const int shown = std::clamp(percent, 0, 100);
  if (shown == shown_) return;
  shown_ = shown;
  latest_ = shown;
  // One show asked for at a time: it takes the newest value when it runs.
  if (showAsked_.exchange(true)) return;
  if (kvx::OnGuiThread())
    ShowLatest();
  else
    QMetaObject::invokeMethod(this, &TKom::ShowLatest, Qt::QueuedConnection);
}

void TKom::ShowLatest() {
  const auto now = kvx::TProgressPace::Clock::now();
  const auto wait = pace_.Wait(now);
  if (wait > wait.zero()) {
    // Still asked for: the timer shows what is newest then.
    if (!paceTimer_->isActive()) paceTimer_->start(std::chrono::ceil<std::chrono::milliseconds>(wait));
    return;
  }
  // Cleared before the value is read: a newer one asks again.
  showAsked_ = false;
  ShowProgress(latest_);
  pace_.Painted(now);
}

void TKom::ShowProgress(int percent) {
  if (CommForm) CommForm->SetProgress(percent);
}

void TKom::CloseCommForm() {
  if (!kvx::OnGuiThread()) {
    QMetaObject::invokeMethod(
        this, [this] { CloseCommForm(); }, Qt::QueuedConnection);
    return;
  }
  // A value still waiting for its frame has nothing left to show on.
  paceTimer_->stop();
  showAsked_ = false;
  if (CommForm) CommForm->CloseWindow();
}

void TKom::PollEvent() {
  if (Command() != kOnline) return;
  std::uint8_t byte = 0;
  if (link_.JeEcho(byte) && byte == 'R') StartOnlineTimer();
}

void TKom::StartOnlineTimer() {
  {
    std::lock_guard lock(lock_);
    if (command_ == kOnline) command_.clear();
  }
  emit onlineNotice();
}

void TKom::Fail(int reason) {
  const QString text = LanguageTable[kvx::txt::kCommError] + u' ' + LanguageTable[reason];
  OnGui([&] { kvx::ShowError(text); });
}

bool TKom::AskStop() {
  int answer = kvx::IdNo;
  OnGui([&] {
    answer = kvx::ShowMessage(QStringLiteral("Varnel"), LanguageTable[kvx::txt::kAskStopUpload],
                              kvx::MsgIcon::Question, kvx::MsgButtons::YesNo);
  });
  if (answer == kvx::IdYes) return true;
  if (CommForm) CommForm->Cancelled = false;
  return false;
}

bool TKom::Download() {
  rx_.Image.clear();
  Progress = 0;
  shown_ = -1;
  const TDevice& d = rx_.Device;
  if (d.EmptyPattern.size() < 2 || d.MemoryEnd < d.MemoryStart || d.MemoryStart < 0 || d.MemoryEnd > 0xFFFF) {
    Fail(kvx::txt::kReasonNotRead);
    return false;
  }
  return link_.DumpRead ? DownloadDump() : DownloadNormal();
}

bool TKom::DownloadNormal() {
  const TDevice& d = rx_.Device;
  const int s = d.MemoryStart;
  const int e = d.MemoryEnd;
  const int recordBytes = static_cast<int>(d.EmptyPattern.size() / 2);
  auto progressOf = [&](long long x) { return e == s ? 100.0 : double(x - s) * 100.0 / double(e - s); };
  long long a = s;
  long long r = s;
  for (;;) {
    if (Stopping()) return false;
    const int count = static_cast<int>(std::min<long long>(16, e - a + 1));
    QString data;
    if (!rx_.ReadMemory(u'9', static_cast<int>(a), count, data)) {
      Fail(kvx::txt::kReasonNotRead);
      return false;
    }
    rx_.Image += data;
    bool filled = false;
    // Records that lie wholly before this read: the first erased one ends the records.
    while (r + recordBytes <= a) {
      if (!Erased(QStringView(rx_.Image).mid(2 * (r - s), 2 * recordBytes))) {
        r += recordBytes;
        continue;
      }
      rx_.Image.truncate(2 * (r - s));
      rx_.Image.reserve(2 * (e - s + 1));
      for (long long x = r; x <= e; ++x) {
        rx_.Image += QStringLiteral("FF");
        SetProgress(progressOf(++a));
      }
      a = e;
      r = e;
      filled = true;
      break;
    }
    a += filled ? 16 : count;
    SetProgress(progressOf(a));
    if (a > e) return true;
  }
}

bool TKom::DownloadDump() {
  const TDevice& d = rx_.Device;
  const int s = d.MemoryStart;
  const int e = d.MemoryEnd;
  auto progressOf = [&](long long x, int pass) {
    return (e == s ? 50.0 : double(x - s) * 50.0 / double(e - s)) + (pass == 2 ? 50 : 0);
  };
  QString first;
  for (int pass = 1; pass <= 2; ++pass) {
    long long a = s;
    rx_.Image.clear();
    for (int request = 0; request < 5 && a <= e; ++request) {
      if (Stopping()) return false;
      // The request and its stream of lines are one exchange.
      TKomunikace::Exchange exchange(link_);
      if (!link_.PosliPrikaz(kvx::ReadRequest(u'9', static_cast<int>(a), e),
                             kvx::DataLinesLength(static_cast<int>(a), e))) {
        if (link_.LinkLost() || !link_.Connected) break;
        continue;
      }
      for (;;) {
        if (Stopping()) return false;
        const int count = static_cast<int>(std::min<long long>(16, e - a + 1));
        const int length = 2 * count + 7;
        QString line;
        const bool good =
            link_.PrijemDat(length, line, kvx::DataLinesLength(static_cast<int>(a) + count, e)) &&
            line[length - 2] == u'\r' && line[length - 1] == u'\n' &&
            QStringView(line).left(4) == kvx::IntToHex(static_cast<std::uint32_t>(a), 4) &&
            kvx::IsHexText(QStringView(line).mid(5, 2 * count));
        if (good) {
          rx_.Image += kvx::UpperHexDigits(QStringView(line).mid(5, 2 * count));
          a += count;
        }
        SetProgress(progressOf(a, pass));
        if (!good || a > e) break;
      }
    }
    if (a <= e || (pass == 2 && rx_.Image != first)) {
      Fail(kvx::txt::kReasonNotRead);
      return false;
    }
    if (pass == 1) first = rx_.Image;
  }
  // The image stays as read: the decoder keeps records used again after a
  // hole, which an upload would otherwise erase.
  return true;
}

bool TKom::Upload() {
  Progress = 0;
  shown_ = -1;
  const TDevice& d = rx_.Device;
  const QString image = rx_.EncodedImage;
  const long long length = image.size();
  const int block = d.EraseBlock;
  // An erase step that never advances would never cover the image.
  if (block <= 0 || d.MemoryStart < 0 || d.MemoryStart + (length + 1) / 2 - 1 > 0xFFFF) {
    Fail(kvx::txt::kReasonNotWritten);
    return false;
  }
  auto part = [&](double digits, double share) {
    return length == 0 ? 100.0 : digits * share / double(length);
  };
  auto cancelled = [&] {
    if (Stopping()) {
      {
        std::lock_guard lock(lock_);
        if (terminate_) return true;
      }
      return AskStop();
    }
    return false;
  };

  long long a = d.MemoryStart;
  long long covered = 0;
  do {
    if (cancelled()) return false;
    if (!link_.PosliPrikaz(kvx::EraseCommand(static_cast<int>(a)))) {
      Fail(kvx::txt::kReasonNotWritten);
      return false;
    }
    covered += 2LL * block;
    a += block;
    SetProgress(part(covered, 10));
  } while (covered < length);

  a = d.MemoryStart;
  long long written = 0;
  const long long limit = d.EmptyPattern.size() * (static_cast<long long>(d.UsedCount) + 2);
  while (length >= written + 64) {
    if (cancelled()) return false;
    if (!link_.PosliPrikaz(kvx::WriteRecord(static_cast<int>(a), QStringView(image).mid(written, 64)))) {
      Fail(kvx::txt::kReasonNotWritten);
      return false;
    }
    SetProgress(part(written, 90) + 10);
    a += 32;
    written += 64;
    if (written > limit) {
      // The rest stays erased: the records end at the first erased one.
      for (long long v = written; v < length; ++v) SetProgress(part(v, 90) + 10);
      written = length;
    }
  }
  if (length > written &&
      !link_.PosliPrikaz(kvx::WriteRecord(static_cast<int>(a), QStringView(image).mid(written)))) {
    Fail(kvx::txt::kReasonNotWritten);
    return false;
  }
  return true;
}
