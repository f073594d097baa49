#include "link/Komunikace.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QVarLengthArray>
#include <algorithm>
#include <cerrno>

#include "link/CommandLine.h"
#include "link/ReplyScan.h"
#include "platform/CodePage.h"
#include "platform/Deadline.h"
#include "platform/GuiThread.h"
#include "platform/MessageBox.h"
#include "platform/StrUtils.h"
#include "platform/Texts.h"
#include "transport/AsyncSocket.h"
#include "transport/Serial.h"

namespace {

constexpr std::uint8_t kWake = 0x55;  // 'U'
constexpr std::uint8_t kReset = 0xAA;

// The echo of the frame and, after a command that is not a read, the status
// character: the result code of the dump-mode and TCP senders.
int CheckReply(const QByteArray& reply, QByteArrayView frame, bool read) {
  if (!QByteArrayView(reply).startsWith(frame)) return 3;
  if (!read && reply.size() > frame.size() && reply[frame.size()] == 'X') return 4;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// TBuff

void TBuff::Append(const char* data, qsizetype count) {
  if (count <= 0) return;
  {
    std::lock_guard lock(lock_);
    if (count > kCapacity) {
      dropped_ += static_cast<std::uint64_t>(count - kCapacity);
      data += count - kCapacity;
      count = kCapacity;
    }
    const std::size_t unread = data_.size() - head_;
    if (unread + static_cast<std::size_t>(count) > kCapacity) {
      const std::size_t lost = unread + static_cast<std::size_t>(count) - kCapacity;
      head_ += lost;
      dropped_ += lost;
    }
    // Drop what was read before growing.
    if (head_ > 0 && head_ >= data_.size() / 2) {
      data_.erase(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    // As bytes, so that it is one copy rather than a conversion of each.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    data_.insert(data_.end(), bytes, bytes + count);
  }
  changed_.notify_all();
}

std::uint64_t TBuff::Dropped() const { return dropped_.load(); }

void TBuff::Clear() {
  std::lock_guard lock(lock_);
  data_.clear();
  head_ = 0;
}

int TBuff::Count() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(data_.size() - head_);
}

bool TBuff::PopByte(std::uint8_t& byte) {
  std::lock_guard lock(lock_);
  if (head_ >= data_.size()) return false;
  byte = data_[head_++];
  if (head_ == data_.size()) {
    data_.clear();
    head_ = 0;
  }
  return true;
}

int TBuff::Take(std::uint8_t* out, int most) {
  std::lock_guard lock(lock_);
  const std::size_t n =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(most, 0)), data_.size() - head_);
  std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(head_), n, out);
  head_ += n;
  if (head_ == data_.size()) {
    data_.clear();
    head_ = 0;
  }
  return static_cast<int>(n);
}

bool TBuff::WaitForData(std::chrono::steady_clock::time_point deadline) {
  return WaitForData(deadline, Wakes());
}

bool TBuff::WaitForData(std::chrono::steady_clock::time_point deadline, std::uint64_t wakes) {
  std::unique_lock lock(lock_);
  changed_.wait_until(lock, deadline, [&] { return head_ < data_.size() || wakes_ != wakes; });
  return head_ < data_.size();
}

std::uint64_t TBuff::Wakes() const {
  std::lock_guard lock(lock_);
  return wakes_;
}

void TBuff::Wake() {
  {
    std::lock_guard lock(lock_);
    ++wakes_;
  }
  changed_.notify_all();
}

// ---------------------------------------------------------------------------
// TTcpLink: the TCP client connection of the link.

// Its notifications reach the link only while it is the link's current
// connection: one that comes after the link has let go of it (run late, or
// held back somewhere) is about a session that is over, and must not mark
// the next one lost or show a box in its time.
class TTcpLink {
 public:
  TTcpLink(TKomunikace& link, std::uint64_t number) {
    IPClient.OnDataAvailable = [this, &link, number](QObject*, quint16) {
      char chunk[TBuff::kChunk];
      const int n = IPClient.Receive(chunk, sizeof chunk);
      if (n > 0 && link.IsCurrent(number)) link.SocketDataAvailable(QByteArrayView(chunk, n));
    };
    IPClient.OnSessionConnected = [&link, number](QObject*, quint16 error) {
      if (link.IsCurrent(number)) link.SocketSessionConnected(error);
    };
    IPClient.OnSessionClosed = [&link, number](QObject*, quint16 error) {
      if (link.IsCurrent(number)) link.SocketSessionClosed(error);
    };
  }
  ~TTcpLink() {
    IPClient.OnDataAvailable = nullptr;
    IPClient.OnSessionConnected = nullptr;
    IPClient.OnSessionClosed = nullptr;
  }

  bool Connect(const QString& address, const QString& port) {
    try {
      IPClient.SetProto(QStringLiteral("tcp"));
      IPClient.SetPort(port);
      IPClient.SetAddr(address);
      IPClient.SetLingerOnOff(wsLingerOn);
      // Receiver replies are raw bytes, never lines.
      IPClient.SetLineMode(false);
      IPClient.Connect();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }
  bool Connected() const { return IPClient.State() == wsConnected; }
  // Any thread. False when the connection is gone.
  bool Send(const QByteArray& bytes) {
    try {
      return Connected() && IPClient.SendStr(bytes) == bytes.size();
    } catch (const std::exception&) {
      return false;
    }
  }
  void Close() {
    try {
      IPClient.Close();
    } catch (const std::exception&) {
    }
  }

  TAsyncSocket IPClient;
};

// ---------------------------------------------------------------------------
// TKomunikace

TKomunikace::TKomunikace(const PopisType& languageTable, QObject* parent)
    : QObject(parent), LanguageTable(languageTable), wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
  openPort_ = [](int port, int baudRate) -> std::unique_ptr<TSerialPort> {
    return std::make_unique<TSerial>(port, baudRate);
  };
}

TKomunikace::~TKomunikace() {
  CloseNow();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool TKomunikace::Tcp() const { return tcp_ != nullptr; }

int TKomunikace::CharLimitMs() const { return Tcp() ? timing_.TcpCharMs : timing_.SerialCharMs; }

std::chrono::milliseconds kvx::ReplyTime(int limitMs, int baudRate, int count) {
  const long long line = baudRate > 0 ? (10LL * std::max(count, 0) * 1000 + baudRate - 1) / baudRate : 0;
  return std::chrono::milliseconds(std::max(limitMs, 0) + line);
}

std::chrono::milliseconds TKomunikace::ReplyTime(int count) const {
  return kvx::ReplyTime(CharLimitMs(), Tcp() ? 0 : ComSpeed, count);
}

bool TKomunikace::ReplyLost(std::uint64_t dropped) const { return Tcp() && rxBuffer_.Dropped() != dropped; }

bool TKomunikace::Otevri() {
  if (Connected) return false;
  // The connect and the settle pause run the message loop: a close that
  // comes meanwhile waits for the open to let go.
  Guard guard(*this);
  switch (ConnectionType) {
    case 0: return OpenSerial();
    case 1: return OpenTcp();
    default: return false;
  }
}

bool TKomunikace::OpenSerial() {
  lost_ = false;
  if (!serial_) {
    std::unique_ptr<TSerialPort> port;
    try {
      port = openPort_(ComNumber, ComSpeed);
    } catch (const TSerialException&) {
      kvx::ShowErrorOnGuiThread(LanguageTable[kvx::txt::kPortNotOpened]);
      return false;
    }
    port->SetDTR(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    port->SetRTS(true);
    {
      std::lock_guard lock(portLock_);
      serial_ = std::move(port);
    }
    Pause(timing_.SettleMs);
    if (closePending_) return false;
  }
  ConnectionText = QStringLiteral("COM %1:%2").arg(ComNumber).arg(ComSpeed);
  Connected = true;
  return true;
}

bool TKomunikace::OpenTcp() {
  const QString refused = QStringLiteral("Can't connect");
  rxBuffer_.Clear();
  lost_ = false;
  auto link = std::make_unique<TTcpLink>(*this, ++connection_);
  if (!link->Connect(IPAddress, IPPort)) {
    kvx::ShowErrorOnGuiThread(refused);
    return false;
  }
  {
    std::lock_guard lock(portLock_);
    tcp_ = std::move(link);
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(timing_.ConnectMs);
  while (!tcp_->Connected() && !closePending_ && Clock::now() < deadline) GuiWait(deadline, false);
  if (closePending_) return false;
  if (!tcp_->Connected()) {
    kvx::ShowErrorOnGuiThread(refused);
    CloseNow();
    return false;
  }
  ConnectionText = QStringLiteral("IP ") + IPAddress + u':' + IPPort;
  Connected = true;
  if (!keepAliveTimer_) {
    keepAliveTimer_ = new QTimer(this);
    connect(keepAliveTimer_, &QTimer::timeout, this, &TKomunikace::OnKeepAliveTimer);
  }
  keepAliveTimer_->start(timing_.KeepAliveMs);
  keepAlive_ = true;
  return true;
}

void TKomunikace::Zavri() {
  if (Busy()) {
    // An exchange still uses the port or socket: it fails on the lost link,
    // and the close follows when it lets go.
    closePending_ = true;
    MarkLost();
    return;
  }
  CloseNow();
}

void TKomunikace::CloseNow() {
  closePending_ = false;
  if (serial_) {
    // The online wait watches the port's descriptor without the lock.
    WakeInputWait();
    std::lock_guard lock(portLock_);
    serial_.reset();
    Connected = false;
  }
  if (tcp_) {
    tcp_->Close();
    // Whatever of it still comes is over.
    ++connection_;
    std::unique_ptr<TTcpLink> gone;
    {
      std::lock_guard lock(portLock_);
      gone = std::move(tcp_);
    }
    gone.reset();
    rxBuffer_.Clear();
    rxBuffer_.Wake();
    keepAlive_ = false;
    if (keepAliveTimer_) {
      keepAliveTimer_->stop();
      delete keepAliveTimer_;
      keepAliveTimer_ = nullptr;
    }
    Connected = false;
    Pause(timing_.ClosePauseMs);
  }
}

void TKomunikace::MarkLost() {
  lost_ = true;
  WakeInputWait();
  QuitGuiWait();
}

void TKomunikace::WakeInputWait() {
  rxBuffer_.Wake();
  const std::uint64_t one = 1;
  if (wakeFd_ >= 0) (void)::write(wakeFd_, &one, sizeof one);
}

bool TKomunikace::SerialHungUp() {
  if (!serial_ || !serial_->HungUp()) return false;
  if (!lost_) MarkLost();
  return true;
}

void TKomunikace::QuitGuiWait() {
  if (kvx::OnGuiThread()) {
    if (guiWait_) guiWait_->quit();
    return;
  }
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (guiWait_) guiWait_->quit();
      },
      Qt::QueuedConnection);
}

void TKomunikace::NastavIni() {
  if (ConnectionType == 0)
    ConnectionText = QStringLiteral("COM %1:%2").arg(ComNumber).arg(ComSpeed);
  else if (ConnectionType == 1)
    ConnectionText = QStringLiteral("IP ") + IPAddress + u':' + IPPort;
}

void TKomunikace::InitForm(TCommSetupView& form) {
  QStringList ports;
  for (int n = 1; n <= 32; ++n)
    if (PortExists(n)) ports << QStringLiteral("COM %1").arg(n);
  form.SetPortList(ports);
  form.SetSpeedList({QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                     QStringLiteral("19200"), QStringLiteral("28800"), QStringLiteral("38400"),
                     QStringLiteral("57600")});
  form.LanguageTable = &LanguageTable;
}

bool TKomunikace::Nastav() {
  TCommSetupView* form = setupForm_ ? setupForm_() : nullptr;
  return form && Nastav(*form);
}

bool TKomunikace::Nastav(TCommSetupView& form) {
  if (Connected || serial_ || tcp_) Zavri();
  InitForm(form);
  static_cast<TLinkSettings&>(form) = Settings();
  if (!form.Execute()) return false;
  SetSettings(form);
  NastavIni();
  return true;
}

void TKomunikace::Jam() {
  if (serial_) {
    serial_->PurgeOutput();
    WriteBytes(QByteArray("UUU00000000"));
  } else if (tcp_) {
    WriteBytes(QByteArray("UUU00000000"));
  }
}

// --- busy guard and keep-alive ----------------------------------------------

TKomunikace::Guard::Guard(TKomunikace& link) : link_(link) {
  if (link_.busy_.fetch_add(1) == 0) emit link_.busyChanged(true);
}

TKomunikace::Guard::~Guard() { link_.Release(); }

void TKomunikace::Release() {
  if (busy_.fetch_sub(1) != 1) return;
  emit busyChanged(false);
  if (!closePending_) return;
  if (kvx::OnGuiThread()) {
    CloseNow();
  } else {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (closePending_ && !Busy()) CloseNow();
        },
        Qt::QueuedConnection);
  }
}

TKomunikace::Exchange::Exchange(TKomunikace& link) : link_(link) {
  std::lock_guard lock(link_.exchangeLock_);
  ++link_.exchanges_;
}

TKomunikace::Exchange::~Exchange() {
  {
    std::lock_guard lock(link_.exchangeLock_);
    if (--link_.exchanges_ > 0) return;
  }
  link_.RestartKeepAlive();
}

void TKomunikace::RestartKeepAlive() {
  if (!keepAlive_) return;
  if (WatchedHere() || !kvx::OnGuiThread()) {
    // The timer looks at it when it runs out: no call to the GUI thread
    // after every exchange of a transfer.
    exchangeEnd_ = Clock::now().time_since_epoch().count();
    return;
  }
  if (keepAliveTimer_) keepAliveTimer_->start(timing_.KeepAliveMs);
}

void TKomunikace::OnKeepAliveTimer() {
  if (!tcp_) return;
  const auto idleUntil = Clock::time_point(Clock::duration(exchangeEnd_.load())) +
                         std::chrono::milliseconds(timing_.KeepAliveMs);
  if (Clock::now() < idleUntil) {
    // An exchange ended within the period: it starts from there.
    if (keepAliveTimer_) keepAliveTimer_->start(std::max(kvx::MsUntil(idleUntil), 1));
    return;
  }
  // "S" also goes out between the exchanges of a transfer (an open question
  // can last long), never inside one: an exchange waits while it is sent.
  bool sent = true;
  {
    std::lock_guard lock(exchangeLock_);
    if (exchanges_ == 0) sent = tcp_->Send(QByteArray("S"));
  }
  // Under a running exchange Zavri only marks the link lost.
  if (!sent || (Connected && !tcp_->Connected())) Zavri();
}

void TKomunikace::SocketDataAvailable(QByteArrayView bytes) {
  rxBuffer_.Append(bytes.constData(), bytes.size());
  // Off the GUI thread the bytes reach the thread that waits for them. The
  // watcher is never the GUI thread: it asks no more.
  if (!WatchedHere() && kvx::OnGuiThread()) QuitGuiWait();
}

void TKomunikace::SocketSessionConnected(int error) {
  QuitGuiWait();
  if (error != 0) ReportSocketError(QStringLiteral("Can't connect, error #%1").arg(error));
}

void TKomunikace::SocketSessionClosed(int error) {
  // A refused connect is no lost link: the open waits its time out.
  if (Busy() && Connected)
    MarkLost();
  else
    QuitGuiWait();
  if (error != 0) ReportSocketError(QStringLiteral("Disconnected, error #%1").arg(error));
}

void TKomunikace::ReportSocketError(const QString& text) {
  if (kvx::OnGuiThread()) {
    kvx::ShowError(text);
    return;
  }
  // Queued, not waited for: shown as soon as the GUI thread gets to it, as
  // the notification would have been, while the watching thread ends its
  // exchange on the lost link.
  QMetaObject::invokeMethod(
      this, [text] { kvx::ShowError(text); }, Qt::QueuedConnection);
}

// --- the own watch of a transfer ----------------------------------------------

TKomunikace::OwnWatch::OwnWatch(TKomunikace& link) : link_(link), guard_(link), taken_(link.TakeWatch()) {}

TKomunikace::OwnWatch::~OwnWatch() {
  if (taken_) link_.ReturnWatch();
}

TKomunikace::WatchBreak::WatchBreak(TKomunikace& link) : link_(link) {
  if (!link_.WatchedHere()) return;
  depth_ = link_.watchDepth_;
  link_.watchDepth_ = 1;
  link_.ReturnWatch();
}

TKomunikace::WatchBreak::~WatchBreak() {
  // A link closed meanwhile is not watched again.
  if (depth_ > 0 && link_.TakeWatch()) link_.watchDepth_ = depth_;
}

bool TKomunikace::TakeWatch() {
  if (kvx::OnGuiThread()) return false;
  if (WatchedHere()) {
    ++watchDepth_;
    return true;
  }
  TAsyncSocket* socket = nullptr;
  {
    std::lock_guard lock(portLock_);
    if (tcp_) socket = &tcp_->IPClient;
  }
  if (!socket || !socket->BorrowNotifications(wakeFd_)) return false;
  watched_ = socket;
  watchDepth_ = 1;
  watcher_ = std::this_thread::get_id();
  return true;
}

void TKomunikace::ReturnWatch() {
  if (!WatchedHere() || --watchDepth_ > 0) return;
  watcher_ = std::thread::id();
  watched_->ReturnNotifications();
  watched_ = nullptr;
}

// --- link primitives ----------------------------------------------------------

bool TKomunikace::WriteBytes(const QByteArray& bytes) {
  if (serial_) {
    if (serial_->Write(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                       static_cast<std::size_t>(bytes.size())))
      return true;
    SerialHungUp();
    return false;
  }
  if (tcp_) {
    if (lost_ || !tcp_->Send(bytes)) {
      MarkLost();
      return false;
    }
    return true;
  }
  return false;
}

bool TKomunikace::TakeByte(std::uint8_t& byte) { return TakeBytes(&byte, 1) == 1; }

int TKomunikace::TakeBytes(std::uint8_t* out, int most) {
  if (most <= 0) return 0;
  if (serial_) return serial_->GetInQueueCount() > 0 && serial_->ReadByte(*out) ? 1 : 0;
  if (tcp_) return rxBuffer_.Take(out, most);
  return 0;
}

bool TKomunikace::JeEcho(std::uint8_t& byte) {
  if (TakeByte(byte)) return true;
  byte = 0;
  return false;
}

bool TKomunikace::ReadByteUntil(Clock::time_point deadline, std::uint8_t& byte, int wanted) {
  return ReadBytesUntil(deadline, &byte, 1, wanted) == 1;
}

int TKomunikace::ReadBytesUntil(Clock::time_point deadline, std::uint8_t* out, int most, int wanted) {
  bool watchInput = true;
  for (;;) {
    if (const int n = TakeBytes(out, most)) return n;
    if (lost_ || SerialHungUp() || Clock::now() >= deadline) break;
    watchInput = WaitForByte(deadline, watchInput, wanted);
  }
  TimedOut = true;
  return 0;
}

bool TKomunikace::WaitForByte(Clock::time_point deadline, bool watchInput, int wanted) {
  if (kvx::OnGuiThread()) {
    // A line that signals input but holds none has hung up: wait it out.
    if (GuiWait(deadline, watchInput) && serial_ && serial_->GetInQueueCount() == 0) return false;
    return watchInput;
  }
  if (serial_)
    serial_->WaitForInput(kvx::MsUntil(deadline), wanted);
  else if (tcp_ && WatchedHere())
    watched_->WaitForNotifications(kvx::MsUntil(deadline));
  else if (tcp_)
    rxBuffer_.WaitForData(deadline);
  else
    std::this_thread::sleep_until(deadline);
  return true;
}

bool TKomunikace::GuiWait(Clock::time_point deadline, bool watchInput) {
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  timer.start(kvx::MsUntil(deadline));
  bool signalled = false;
  std::unique_ptr<QSocketNotifier> notifier;
  if (watchInput && serial_ && serial_->Handle() >= 0) {
    notifier = std::make_unique<QSocketNotifier>(serial_->Handle(), QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, &loop, [&] {
      notifier->setEnabled(false);
      signalled = true;
      loop.quit();
    });
  }
  QEventLoop* outer = guiWait_;
  guiWait_ = &loop;
  if (!(tcp_ && rxBuffer_.Count() > 0) && !lost_) loop.exec();
  guiWait_ = outer;
  return signalled;
}

void TKomunikace::Pause(int ms) {
  if (ms <= 0) return;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  if (kvx::OnGuiThread()) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
  } else if (WatchedHere()) {
    // The socket's notifications run meanwhile, as the GUI thread's would.
    while (Clock::now() < deadline) watched_->WaitForNotifications(kvx::MsUntil(deadline));
  } else {
    std::this_thread::sleep_until(deadline);
  }
}

bool TKomunikace::WaitForInput(int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
  if (kvx::OnGuiThread()) {
    if (serial_ ? serial_->GetInQueueCount() > 0 : rxBuffer_.Count() > 0) return true;
    GuiWait(deadline, true);
    return serial_ ? serial_->GetInQueueCount() > 0 : rxBuffer_.Count() > 0;
  }
  {
    std::unique_lock lock(portLock_);
    if (serial_) return serial_->WaitForInput(ms);
    if (!tcp_) {
      lock.unlock();
      std::this_thread::sleep_until(deadline);
      return false;
    }
  }
  return rxBuffer_.WaitForData(deadline);
}

bool TKomunikace::WaitForInput(Clock::time_point deadline, std::uint64_t wakes) {
  int handle = -1;
  {
    std::lock_guard lock(portLock_);
    if (serial_ && !SerialHungUp()) {
      if (serial_->GetInQueueCount() > 0) return true;
      handle = serial_->Handle();
      if (handle < 0) return serial_->WaitForInput(std::min(kSerialSliceMs, kvx::MsUntil(deadline)));
    }
  }
  if (handle >= 0) return WaitForSerial(handle, deadline, wakes);
  // TCP bytes and the end of the connection wake this wait as well; a line
  // that hung up only waits to be let go.
  return rxBuffer_.WaitForData(deadline, wakes);
}

bool TKomunikace::WaitForSerial(int handle, Clock::time_point deadline, std::uint64_t wakes) {
  // Emptied before the look at the count: a wake-up after it stays readable.
  std::uint64_t drained = 0;
  (void)::read(wakeFd_, &drained, sizeof drained);
  if (rxBuffer_.Wakes() != wakes) return false;
  pollfd fds[] = {{handle, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  while (::poll(fds, 2, kvx::MsUntil(deadline)) < 0 && errno == EINTR) {
  }
  // A close meanwhile woke the wait; the port is looked at only while it is open.
  std::lock_guard lock(portLock_);
  if (!serial_ || rxBuffer_.Wakes() != wakes) return false;
  if (serial_->GetInQueueCount() > 0) return true;
  SerialHungUp();
  return false;
}

bool TKomunikace::PrijemDat(int count, QString& text, int following) {
  Guard guard(*this);
  Exchange exchange(*this);
  const auto deadline = Clock::now() + ReplyTime(count);
  const std::uint64_t dropped = rxBuffer_.Dropped();
  // A data line fits on the stack: no allocation an exchange.
  QVarLengthArray<std::uint8_t, 256> got(std::max(count, 0));
  std::uint8_t* at = got.data();
  for (int i = 0; i < count;) {
    TimedOut = false;
    const int n = ReadBytesUntil(deadline, at + i, count - i, count - i + following);
    if (n == 0 || ReplyLost(dropped)) {
      text.clear();
      return false;
    }
    i += n;
  }
  text = kvx::CodePage::ToUnicode(QByteArrayView(got.data(), got.size()));
  return true;
}

// --- senders ------------------------------------------------------------------

int TKomunikace::ReadReply(QByteArray& reply, qsizetype count, bool drop, int following) {
  const auto deadline = Clock::now() + ReplyTime(static_cast<int>(count) + 1);
  const std::uint64_t dropped = rxBuffer_.Dropped();
  kvx::TReplyScan scan(count, drop);
  std::uint8_t chunk[256];
  for (bool more = true; more;) {
    TimedOut = false;
    const int most = std::min<int>(scan.Wants(), sizeof chunk);
    const int n = ReadBytesUntil(deadline, chunk, most, scan.Owed() + following);
    if (n == 0 || ReplyLost(dropped)) break;
    more = scan.Take(chunk, n);
  }
  reply = scan.Reply();
  return scan.Result();
}

bool TKomunikace::PosliPrikaz(const QString& line, int following) {
  if (ConnectionType == 0)
    return DumpRead ? SendCommandSerialDump(line, following) : SendCommandSerial(line, following);
  if (ConnectionType == 1) return SendCommandTcp(line);
  return false;
}

bool TKomunikace::SendSerial(
    const QString& line, int tries, int resetAfter,
    const std::function<void(const QByteArray& frame, bool read, int attempt)>& attempt) {
  if (!serial_) {
    kvx::ShowErrorOnGuiThread(LanguageTable[kvx::txt::kNoLink]);
    return false;
  }
  Guard guard(*this);
  const bool read = kvx::IsReadType(kvx::LineType(line));
  const QByteArray frame = kvx::Frame(line, read);
  for (int n = 1; n <= tries; ++n) {
    if (lost_) return false;
    ErrorCode = 0;
    attempt(frame, read, n);
    TimedOut = false;
    if (ErrorCode == 0) return true;
    emit attemptFailed();
    Pause(timing_.RetryPauseMs);
    serial_->PurgeInput();
    serial_->PurgeOutput();
    if (n == resetAfter) WriteBytes(QByteArray(3, static_cast<char>(kReset)));
  }
  return false;
}

bool TKomunikace::SendCommandSerial(const QString& line, int following) {
  const qsizetype echoed = line.size() + 2;
  const int limit = timing_.SerialCharMs;
  return SendSerial(line, 3, 0, [&](const QByteArray& frame, bool read, int) {
    const qsizetype awaited = line.size() + (read ? 4 : 5);
    serial_->PurgeInput();
    bool woke = false;
    for (int step = 1; step <= 8 && !woke; ++step) {
      WriteBytes(QByteArray(step <= 2 ? 1 : 3, static_cast<char>(kWake)));
      const auto deadline = Clock::now() + std::chrono::milliseconds(limit);
      std::uint8_t b = 0;
      while (ReadByteUntil(deadline, b)) {
        if (b == kWake) {
          woke = true;
          break;
        }
        // A peer that never stops sending holds the wait no longer than a silent one.
        if (Clock::now() >= deadline) break;
      }
      if (!woke && step == 4) WriteBytes(QByteArray(3, static_cast<char>(kReset)));
    }
    serial_->PurgeInput();
    if (!woke) {
      ErrorCode = 1;
      return;
    }
    WriteBytes(frame);
    QByteArray reply;
    ErrorCode = ReadReply(reply, awaited, false, following);
    if (ErrorCode == 0) {
      if (reply.left(echoed) != frame.left(echoed))
        ErrorCode = 3;
      else if (reply[echoed] == 'R')
        ErrorCode = 5;
      else if (reply[echoed] == 'X')
        ErrorCode = 4;
    }
  });
}

bool TKomunikace::SendCommandSerialDump(const QString& line, int following) {
  return SendSerial(line, 8, 3, [&](const QByteArray& frame, bool read, int attempt) {
    // The AAh bytes written after the third attempt must reach the receiver.
    if (attempt != 4) serial_->PurgeOutput();
    WriteBytes(QByteArray(3, static_cast<char>(kWake)));
    serial_->PurgeInput();
    WriteBytes(frame);
    QByteArray reply;
    ErrorCode = ReadReply(reply, frame.size() + (read ? 0 : 3), true, following);
    if (ErrorCode == 0) ErrorCode = CheckReply(reply, frame, read);
  });
}

bool TKomunikace::SendCommandTcp(const QString& line) {
  if (!tcp_) {
    kvx::ShowErrorOnGuiThread(LanguageTable[kvx::txt::kNoLink]);
    return false;
  }
  // A connection that broke is the failure of the command under way, which
  // its caller reports, as a line that hung up is.
  if (!tcp_->Connected() || lost_) return false;
  Guard guard(*this);
  Exchange exchange(*this);
  const bool read = kvx::IsReadType(kvx::LineType(line));
  // Each attempt sends the wake-up bytes and the frame: made once, in one piece.
  const char wake[] = {kWake, kWake, kWake};
  const QByteArray sent = kvx::Frame(line, read, QByteArrayView(wake, sizeof wake));
  const QByteArrayView frame = QByteArrayView(sent).sliced(sizeof wake);
  for (int attempt = 1; attempt <= 8; ++attempt) {
    ErrorCode = 0;
    rxBuffer_.Clear();
    // A broken connection ends the exchange: there is nobody to retry with.
    if (!WriteBytes(sent)) {
      ErrorCode = 1;
      return false;
    }
    QByteArray reply;
    ErrorCode = ReadReply(reply, frame.size() + (read ? 0 : 3), true);
    if (ErrorCode == 0) ErrorCode = CheckReply(reply, frame, read);
    TimedOut = false;
    if (ErrorCode == 0) return true;
    if (lost_) return false;
    emit attemptFailed();
    rxBuffer_.Clear();
    Pause(timing_.RetryPauseMs);
    if (attempt == 3 && !WriteBytes(QByteArray(3, static_cast<char>(kReset)))) return false;
  }
  return false;
}

TAsyncSocket* TKomunikace::IPClient() const { return tcp_ ? &tcp_->IPClient : nullptr; }
