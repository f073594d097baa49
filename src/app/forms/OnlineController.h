#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "link/OnlineMode.h"
#include "monitor/History.h"
#include "monitor/UserColumns.h"

class QCheckBox;
class QTimer;
class TBatt;
class TCommForm;
class TMainForm;
class TWorkspace;
namespace Ui {
class TMainForm;
}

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
  explicit TOnlineController(TMainForm& form);
  ~TOnlineController() override;

  TOnlineMode& Mode() { return *mode_; }
  // Null until LoadLists.
  TBatt* BatteryList() const { return battery_.get(); }
  THistory* HistoryList() const { return history_.get(); }

  void SetCommForm(TCommForm* form) { commForm_ = form; }
  // Replaces the sound card and speaker (before the first reception).
  void SetSound(kvx::WavePlayer* card, kvx::TonePlayer* speaker);
  // The event monitor's reception, and whether its pick window is shown.
  std::function<void(const QString& code, const QString& button)> MonitorReceived;
  std::function<bool()> PickWindowShown;

  // Start-up: both lists from their files.
  void LoadLists();
  // Rebuilds the Battery and History pages.
  void RefreshLists();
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
  void DisableCommCommands(int mode) override;
  void EnableCommCommands() override;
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
  TMainForm& form_;
  const Ui::TMainForm& ui_;
  TWorkspace& ws_;
  std::unique_ptr<TOnlineMode> mode_;
  const std::array<QCheckBox*, 3> clearBoxes_;
  std::unique_ptr<TBatt> battery_;
  std::unique_ptr<THistory> history_;
  std::unique_ptr<kvx::AlsaSound> alsa_;
  TCommForm* commForm_ = nullptr;
  int batterySelection_ = -1;
  bool soundSet_ = false;
};
