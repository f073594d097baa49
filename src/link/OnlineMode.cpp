#include "link/OnlineMode.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include "link/Kom.h"
#include "link/Rx.h"
#include "monitor/Batt.h"
#include "monitor/History.h"
#include "monitor/UserColumns.h"
#include "platform/MessageBox.h"
#include "platform/Sound.h"
#include "platform/Texts.h"
#include "receiver/Workspace.h"

TOnlineMode::TOnlineMode(TWorkspace& workspace, TKomunikace& link, TRx& rx, TOnlineWindow& window,
                         QTimer& onLineTimer, QTimer& timeOutTimer, QObject* parent)
    : QObject(parent),
      ws_(workspace),
      link_(link),
      rx_(rx),
      window_(window),
      onLineTimer_(onLineTimer),
      timeOutTimer_(timeOutTimer),
      linkWatch_(new QTimer(this)) {
  onLineTimer_.setSingleShot(true);
  timeOutTimer_.setSingleShot(false);
  connect(&onLineTimer_, &QTimer::timeout, this, &TOnlineMode::OnLineTimerTimer);
  connect(&timeOutTimer_, &QTimer::timeout, this, &TOnlineMode::TimeOutTimerTimer);
  linkWatch_->setInterval(kLinkWatchMs);
  connect(linkWatch_, &QTimer::timeout, this, &TOnlineMode::WatchLink);
}

TOnlineMode::~TOnlineMode() {
  onLineTimer_.stop();
  timeOutTimer_.stop();
  disconnect(notice_);
  if (state_ == TState::Polling && rx_.Kom) rx_.Kom->SetCommand(QString());
}

void TOnlineMode::SetLists(TBatt* battery, THistory* history) {
  battery_ = battery;
  history_ = history;
}

void TOnlineMode::SetSound(kvx::WavePlayer* card, kvx::TonePlayer* speaker) {
  card_ = card;
  speaker_ = speaker;
}

bool TOnlineMode::HasOnlineMode(const QString& model) {
  for (const char* m : {"MK1ZENT", "MK1LOGA", "MK8LOGA", "MK1TALPO"})
    if (model == QLatin1String(m)) return false;
  return true;
}

void TOnlineMode::SetState(TState state) {
  if (state_ == state) return;
  state_ = state;
  if (state_ == TState::Polling)
    linkWatch_->start();
  else
    linkWatch_->stop();
  emit stateChanged();
}

void TOnlineMode::MenuOnlineClick() {
  if (!ws_.Link.LoggedIn) {
    window_.MenuLoginClick();
    if (!ws_.Link.LoggedIn) return;
  }
  if (state_ != TState::Offline) {
    StopOnline();
    return;
  }
  // Another command holds the link.
  if (link_.Busy()) return;
  const PopisType& t = rx_.LanguageTable;
  if (!HasOnlineMode(rx_.Device.Model)) {
    kvx::ShowError(t[kvx::txt::kOnlineNotSupported]);
    return;
  }
  window_.DisableCommCommands(TLinkHold::All);
  {
    TKomunikace::Guard guard(link_);
    if ((!link_.Connected && !link_.Otevri()) || !rx_.OverHeslo()) {
      window_.EnableCommCommands();
      return;
    }
    if (!rx_.Kom) rx_.Kom = TKom::Create(rx_.ForTransfers(), link_, rx_.LanguageTable);
    disconnect(notice_);
    notice_ = connect(rx_.Kom.get(), &TKom::onlineNotice, &onLineTimer_, qOverload<>(&QTimer::start));
    rx_.Kom->SetCommand(TKom::kOnline);
  }
  window_.ShowOnlineLook(true);
  ws_.Link.Online = true;
  SetState(TState::Polling);
  ws_.Changed();
  window_.EnableCommCommands();
}

void TOnlineMode::StopOnline() {
  if (state_ == TState::Reading) {
    // The read under way runs the message loop: the close only marks the
    // link lost, which ends the read's present wait and its attempts, and
    // the stop follows its return.
    stopPending_ = true;
    link_.Zavri();
    return;
  }
  StopNow();
}

void TOnlineMode::StopNow() {
  stopPending_ = false;
  onLineTimer_.stop();
  timeOutTimer_.stop();
  if (retryWindow_) {
    retryWindow_ = nullptr;
    window_.CloseRetryWindow();
  }
  disconnect(notice_);
  if (rx_.Kom) rx_.Kom->StopCommand();
  EndHandling();
  const bool wasOnline = ws_.Link.Online;
  SetState(TState::Offline);
  ws_.Link.Online = false;
  ws_.Link.ManualRefresh = false;
  window_.ShowOnlineLook(false);
  if (wasOnline) ws_.Changed();
  link_.Zavri();
}

void TOnlineMode::BtnRefreshClick() {
  if (Handling() || !ws_.Link.LoggedIn) return;
  ws_.Link.ManualRefresh = true;
  OnLineTimerTimer();
}

void TOnlineMode::OnLineTimerTimer() {
  onLineTimer_.stop();
  // A notice that came just before a stop, or a second one: nothing to do.
  if (Handling() || (state_ != TState::Polling && !ws_.Link.ManualRefresh)) return;
  if (state_ == TState::Offline && link_.Busy()) {
    ws_.Link.ManualRefresh = false;
    return;
  }
  busy_.emplace(link_);
  window_.ReadingReception(true);
  // Every failed attempt shows, from the first one on: a receiver that no
  // longer answers takes many of them.
  retries_ = connect(&link_, &TKomunikace::attemptFailed, this, [this] {
    ++ws_.Link.ReceptionRetries;
    ws_.Changed();
  });
  SetState(TState::Reading);
  if (rx_.Kom) rx_.Kom->StopCommand();
  reads_ = 0;
  Read();
}

void TOnlineMode::Read() {
  ++reads_;
  if (link_.LinkLost()) {
    // The connection broke under a read: closed here, opened again below.
    // The commands stay disabled while the link is let go for the close.
    busy_.reset();
    link_.Zavri();
    busy_.emplace(link_);
  }
  const bool open = !ws_.Link.LoggedIn || link_.Connected || link_.Otevri();
  if (stopPending_ || !open) return StopNow();
  QString hex;
  const bool read = rx_.ReadMemory(u'7', rx_.Device.EventAddress, 16, hex) && hex.size() == 32;
  if (stopPending_) return StopNow();
  if (read) {
    Handle(hex);
    return Resume();
  }
  const PopisType& t = rx_.LanguageTable;
  if (reads_ >= kReads) {
    StopNow();
    kvx::ShowError(t[kvx::txt::kOnlineSeventhReadFailed]);
    return;
  }
  step_ = 0;
  SetState(TState::RetryWait);
  retryWindow_ = window_.ShowRetryWindow(t[kvx::txt::kProgressOnlineRetry]);
  if (retryWindow_) retryWindow_->Cancelled = false;
  timeOutTimer_.start();
}

void TOnlineMode::TimeOutTimerTimer() {
  if (state_ != TState::RetryWait) {
    timeOutTimer_.stop();
    return;
  }
  if (retryWindow_ && retryWindow_->Cancelled) return StopNow();
  ++step_;
  if (retryWindow_) retryWindow_->SetProgress(step_);
  if (step_ < kRetrySteps) return;
  timeOutTimer_.stop();
  if (retryWindow_) {
    retryWindow_ = nullptr;
    window_.CloseRetryWindow();
  }
  SetState(TState::Reading);
  Read();
}

void TOnlineMode::Handle(const QString& hex) {
  last_ = kvx::TLastTxRecord::Parse(hex);
  const TOnlineWindow::TViews views = window_.Views();
  const TAppSettings& s = ws_.Settings;
  kvx::TReceptionContext c;
  c.BatteryMonitorLevel = s.BatteryMonitorLevel;
  c.HistoryMonitorLevel = s.HistoryMonitorLevel;
  c.DataFileOpen = ws_.DataFile.DataFileOpen;
  c.FindLast = s.FindLast;
  c.Beep = s.Beep;
  c.SoundCard = s.SoundCard;
  c.SoundSpeaker = s.SoundSpeaker;
  c.ManualRefresh = ws_.Link.ManualRefresh;
  c.MonitoringMode = views.MonitoringMode;
  c.PickWindowVisible = views.PickWindowVisible;
  c.SingleRelay = ws_.RxFunctions.SingleRelay;
  c.Records = &ws_.Records;
  c.MemoryRows = views.MemoryRows ? &*views.MemoryRows : nullptr;
  c.FileRows = views.FileRows ? &*views.FileRows : nullptr;
  HandOn(last_, kvx::DecideReception(last_, c));
}

void TOnlineMode::HandOn(const kvx::TLastTxRecord& record, const kvx::TReceptionOutcome& outcome) {
  if (outcome.ToMonitor) window_.MonitorReception(record.Code, record.Button);
  const TAppSettings& s = ws_.Settings;
  bool listsChanged = false;
  if (battery_ && outcome.BatteryCalls > 0) {
    const auto columns = kvx::TUserColumns::FromSettings(s, ws_.RxFunctions.SingleRelay > 0);
    int selected = window_.BatterySelection();
    for (int i = 0; i < outcome.BatteryCalls; ++i)
      selected = battery_->RecordReception(record.Code, record.Low, ws_.Records, s.BatteryMonitorSortCol,
                                           s.BatteryMonitorSortUp, columns, selected);
    window_.SetBatterySelection(selected);
    listsChanged = true;
  }
  if (history_ && outcome.ToHistory)
    listsChanged |= history_->AddReception(record.Code, record.Button, record.Low, ws_.Records,
                                           s.HistoryLength, ws_.Link.ManualRefresh);
  if (listsChanged) window_.ListsChanged();
  window_.ShowReception(outcome);
  if (outcome.Tone && speaker_) speaker_->ToneAsync(1000, 100);
  if (outcome.Wave && card_) {
    const QString wave = QDir(ws_.AppDir).filePath(QStringLiteral("Sounds/SBeep.wav"));
    if (QFile::exists(wave)) card_->PlayAsync(wave);
  }
}

void TOnlineMode::EndHandling() {
  if (!busy_) return;
  disconnect(retries_);
  busy_.reset();
  window_.ReadingReception(false);
  if (ws_.Link.ReceptionRetries == 0) return;
  ws_.Link.ReceptionRetries = 0;
  ws_.Changed();
}

void TOnlineMode::Resume() {
  ws_.Link.ManualRefresh = false;
  EndHandling();
  if (stopPending_) return StopNow();
  if (ws_.Link.Online) {
    SetState(TState::Polling);
    if (rx_.Kom) rx_.Kom->SetCommand(TKom::kOnline);
    return;
  }
  // A manual refresh while offline leaves the link closed, as it is between operations.
  SetState(TState::Offline);
  link_.Zavri();
}

void TOnlineMode::WatchLink() {
  if (state_ != TState::Polling || (link_.Connected && !link_.LinkLost())) return;
  // The link closed behind online mode (a TCP connection lost): never shown as online.
  StopNow();
  kvx::ShowError(rx_.LanguageTable[kvx::txt::kOnlineSeventhReadFailed]);
}
