#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <optional>

#include "link/Komunikace.h"
#include "link/LinkHold.h"
#include "link/OnlineReception.h"

class QTimer;
class TBatt;
class THistory;
class TProgressWindow;
class TRx;
class TWorkspace;

namespace kvx {
class TonePlayer;
class WavePlayer;
}  // namespace kvx

// What online mode needs of the main window; tests replace it with a script.
class TOnlineWindow {
 public:
  virtual ~TOnlineWindow() = default;
  // The login command; the workspace says whether a receiver is logged in after it.
  virtual void MenuLoginClick() = 0;
  // The communication commands, all of them while online mode starts.
  virtual void DisableCommCommands(TLinkHold hold) = 0;
  virtual void EnableCommCommands() = 0;
  // A reception is read, its retry wait included: the commands that would
  // take the link wait; Online stays, as the way to stop the mode.
  virtual void ReadingReception(bool reading) = 0;
  // MenuOnline and ToolButtonOnline, on or off.
  virtual void ShowOnlineLook(bool online) = 0;
  // The progress window shown (not modally) with `label`; its Cancel sets Cancelled.
  virtual TProgressWindow* ShowRetryWindow(const QString& label) = 0;
  virtual void CloseRetryWindow() = 0;

  // What the reception decision reads of the window: the views' rows, the
  // messages panel, the pick window.
  struct TViews {
    std::optional<std::vector<int>> MemoryRows;
    std::optional<std::vector<int>> FileRows;
    bool MonitoringMode = false;
    bool PickWindowVisible = false;
  };
  virtual TViews Views() const = 0;
  // The online panel, the matching rows and BtnAdd.
  virtual void ShowReception(const kvx::TReceptionOutcome& outcome) = 0;
  // The event monitor's reception (TMonitor.Prijem).
  virtual void MonitorReception(const QString& code, const QString& button) = 0;
  // The battery list or the history changed: their pages are rebuilt.
  virtual void ListsChanged() = 0;
  // The battery grid's selected entry (-1: none), and where it went after a sort.
  virtual int BatterySelection() const { return -1; }
  virtual void SetBatterySelection(int /*entry*/) {}
};

// Online mode on the GUI thread: the transfer thread polls the receiver,
// and its notice of a reception starts OnLineTimer; the handler reads the
// last-received record, retries a failed read after a wait of TimeOutTimer
// steps, and hands the reception on. Nothing here runs a message loop of its
// own: the steps are timer events. While a reception is handled the link is
// held busy, so no other communication command starts.
class TOnlineMode : public QObject {
  Q_OBJECT

 public:
  static constexpr int kReads = 7;
  static constexpr int kRetrySteps = 100;
  // How often a link that closed behind online mode is looked for.
  static constexpr int kLinkWatchMs = 1000;

  enum class TState { Offline, Polling, Reading, RetryWait };

  // `onLineTimer` (single shot) and `timeOutTimer` (one retry step each
  // timeout) belong to the window.
  TOnlineMode(TWorkspace& workspace, TKomunikace& link, TRx& rx, TOnlineWindow& window, QTimer& onLineTimer,
              QTimer& timeOutTimer, QObject* parent = nullptr);
  ~TOnlineMode() override;

  // The receivers of the receptions; null ones are left out.
  void SetLists(TBatt* battery, THistory* history);
  void SetSound(kvx::WavePlayer* card, kvx::TonePlayer* speaker);

  void MenuOnlineClick();
  // Ends online mode and closes the link. A read under way fails at once on
  // the closed link, and the mode ends when it has returned.
  void StopOnline();
  void OnLineTimerTimer();
  void TimeOutTimerTimer();
  // Re-reads the last reception without a sound.
  void BtnRefreshClick();

  TState State() const { return state_; }
  // A reception is being read or waits for its retry.
  bool Handling() const { return state_ == TState::Reading || state_ == TState::RetryWait; }
  // The last record read.
  const kvx::TLastTxRecord& LastReception() const { return last_; }

  static bool HasOnlineMode(const QString& model);

 signals:
  void stateChanged();

 private:
  void SetState(TState state);
  void Read();
  void Handle(const QString& hex);
  void HandOn(const kvx::TLastTxRecord& record, const kvx::TReceptionOutcome& outcome);
  // Lets the link go and enables the commands again.
  void EndHandling();
  // The end of a handling: polling again while online.
  void Resume();
  void StopNow();
  void WatchLink();

  TWorkspace& ws_;
  TKomunikace& link_;
  TRx& rx_;
  TOnlineWindow& window_;
  QTimer& onLineTimer_;
  QTimer& timeOutTimer_;
  QTimer* linkWatch_ = nullptr;
  TBatt* battery_ = nullptr;
  THistory* history_ = nullptr;
  kvx::WavePlayer* card_ = nullptr;
  kvx::TonePlayer* speaker_ = nullptr;

  TState state_ = TState::Offline;
  std::optional<TKomunikace::Guard> busy_;
  QMetaObject::Connection notice_;
  QMetaObject::Connection retries_;
  TProgressWindow* retryWindow_ = nullptr;
  int reads_ = 0;
  int step_ = 0;
  bool stopPending_ = false;
  kvx::TLastTxRecord last_;
};
