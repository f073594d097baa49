#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "app/CommandStates.h"
#include "link/OnlineMode.h"
#include "monitor/History.h"
#include "monitor/UserColumns.h"
#include "receiver/MainPage.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class TBatt;
class TCommForm;
template <class T>
class TLazyWindow;
class TGrid;
class TKomunikace;
class TPageControl;
class TRx;
class TWorkspace;

namespace kvx {
class AlsaSound;
}

// The main window's part of online mode, the Battery page and the History
// page: the Online command and its look, the online panel, the battery
// list's and the history's grids with their sorting and Clear commands.
// What is decided lives in TOnlineMode, TBatt and THistory.
class TOnlineController : public QObject, public TOnlineWindow {
  Q_OBJECT

 public:
  // The controls it drives, and (const) those of the window and the record views it reads.
  struct TWidgets {
    QTimer* OnLineTimer = nullptr;
    QTimer* TimeOutTimer = nullptr;
    QAction* MenuOnline = nullptr;
    QLineEdit* EditLastTx = nullptr;
    QLineEdit* EditLastBtn = nullptr;
    QLineEdit* EditLastMem = nullptr;
    QLabel* LowBattLabel = nullptr;
    TGrid* BatteryGrid = nullptr;
    TGrid* HistoryGrid = nullptr;
    QWidget* HistoryPage = nullptr;
    std::array<QCheckBox*, 3> ClearBoxes{};
    QPushButton* ClearButton = nullptr;
    const TPageControl* Pages = nullptr;
    const TGrid* MemGrid = nullptr;
    const TGrid* UserGrid = nullptr;
    const QWidget* MessagesPanel = nullptr;
  };
  // What it asks of the window and of the other parts.
  struct TCalls {
    TCommandStateChange ChangeCommandState;
    std::function<void(kvx::MainPage page)> ShowPage;
    // The row of a record view selected (the record views').
    std::function<void(kvx::MainPage page, int row)> SelectRow;
    // Both record views searched for a serial number; true when found.
    std::function<bool(const QString& serial)> FindSerial;
    // The link's Login command, called: a disabled Login item would swallow a trigger.
    std::function<void()> MenuLoginClick;
    // The event monitor's reception, and whether its pick window is shown.
    std::function<void(const QString& code, const QString& button)> MonitorReceived;
    std::function<bool()> PickWindowShown;
  };
  TOnlineController(TWorkspace& workspace, TKomunikace& connection, TRx& receiver, const TWidgets& widgets,
                    TCalls calls);
  ~TOnlineController() override;

  TOnlineMode& Mode() { return *mode_; }
  // Null until LoadLists.
  TBatt* BatteryList() const { return battery_.get(); }
  THistory* HistoryList() const { return history_.get(); }

  void SetCommForm(TLazyWindow<TCommForm>* form) { commForm_ = form; }
  // Replaces the sound card and speaker (before the first reception).
  void SetSound(kvx::WavePlayer* card, kvx::TonePlayer* speaker);
  // Start-up: both lists from their files.
  void LoadLists();
  // Rebuilds the Battery and History pages.
  void RefreshLists();
  // The header and typical values of the Battery or the History page's grid,
  // whether the grid was ever filled or not.
  TGridRows BatteryGridHead() const;
  TGridRows HistoryGridHead() const;
  void RefreshBatteryUserInfo();
  void RefreshHistoryUserInfo();
  // The settings' history length taken, and the history emptied with its file.
  void TruncateHistory(int length);
  void ClearHistoryFile();

  void MenuOnlineClick();
  void StopOnline();

  void BatteryGridHeaderClick(int col);
  void BatteryGridDblClick();
  void ClearBoxClick(int box);
  void ClearButtonClick();
  void HistoryGridHeaderClick(int col);
  void HistoryPageShow();

  int HistorySortCol = THistory::kTimeColumn;
  bool HistorySortUp = false;

  // TOnlineWindow
  void MenuLoginClick() override;
  void DisableCommCommands(TLinkHold hold) override;
  void EnableCommCommands() override;
  void ReadingReception(bool reading) override;
  void ShowOnlineLook(bool online) override;
  TProgressWindow* ShowRetryWindow(const QString& label) override;
  void CloseRetryWindow() override;
  TViews Views() const override;
  void ShowReception(const kvx::TReceptionOutcome& outcome) override;
  void MonitorReception(const QString& code, const QString& button) override;
  void ListsChanged() override;
  int BatterySelection() const override;
  void SetBatterySelection(int entry) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  kvx::TUserColumns UserColumns() const;
  void RefreshBatteryGrid();
  void RefreshHistoryGrid();
  // After a reception: the rows that changed, or the grid anew when more did.
  void UpdateHistoryGrid();
  TWorkspace& ws_;
  const TWidgets widgets_;
  const TCalls calls_;
  std::unique_ptr<TOnlineMode> mode_;
  std::unique_ptr<TBatt> battery_;
  std::unique_ptr<THistory> history_;
  std::unique_ptr<kvx::AlsaSound> alsa_;
  TLazyWindow<TCommForm>* commForm_ = nullptr;
  int batterySelection_ = -1;
  bool soundSet_ = false;
};
