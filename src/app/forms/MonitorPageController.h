#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "app/CommandStates.h"
#include "app/forms/MainControls.h"
#include "monitor/Monitor.h"
#include "monitor/MonitoringMode.h"
#include "monitor/forms/AlarmMedia.h"
#include "monitor/forms/MessageWindows.h"
#include "monitor/forms/MonitorDialogRunner.h"
#include "receiver/MainPage.h"

class QCheckBox;
class QMainWindow;
class QPainter;
class QRect;
class QSplitter;
class QTimer;
class TGrid;
class TMonitorAddForm;
class TMonitorEditForm;
class TMonitorEventEditForm;
class TPageControl;
class TWorkspace;

// The Monitoring page and monitoring mode of the main window: the event
// monitor with its windows, dialogs and grids, the page's three areas, the
// pick window, and the messages panel with its blinking list.
class TMonitorPageController : public QObject, public TMonitorPage, public TMonitoringShell, public TClock {
  Q_OBJECT

 public:
  static constexpr int kMonitorGridMinHeight = 90;
  static constexpr int kGroupMinHeight = 125;
  static constexpr int kTickColumnWidth = 32;

  TMonitorPageController(QMainWindow& window, TWorkspace& workspace, const TMainControls& controls);
  ~TMonitorPageController() override;

  // The dialogs the program block made.
  void SetDialogs(TLazyWindow<TMonitorEditForm>* messageForm, TLazyWindow<TMonitorEventEditForm>* eventForm,
                  TMonitorAddForm* addForm);

  TMonitor& Monitor() { return *monitor_; }
  TMonitoringMode& Mode() { return *mode_; }
  TMessageWindows& Windows() { return windows_; }
  TMonitorDialogRunner& Dialogs() { return dialogs_; }
  kvx::TAlarmOutputs& Sound() { return sound_; }
  QSplitter* Splitter() const { return splitter_; }

  // Start-up.
  void InitMonitor();
  bool OpenMonitorFile(const QString& path);
  // The heights of the two event groups, as stored in the settings.
  void SetPanelHeights(int active, int deactive);
  std::pair<int, int> PanelHeights() const;

  // The messages panel shown or hidden: the commands that monitoring mode closes follow.
  std::function<void(bool running)> MonitoringModeChanged;
  // The window's command state: the pick items follow the login and the open data file, and the pick
  // window takes the online panel's Add back.
  std::function<void(const std::function<void(TCommandState&)>&)> ChangeCommandState;

  // A double click on the message list edits the selected messages.
  void EditMessages();

  // Handlers of the page.
  void RefreshMonitorGrid();
  void RefreshEventGrids();
  void MonitorGridHeaderPressed(int col);
  void AddActiveButtonClick() { AddEventButtonClick(true); }
  void AddDeactiveButtonClick() { AddEventButtonClick(false); }
  void EditActiveButtonClick() { EventButtonClick(true, false); }
  void EditDeactiveButtonClick() { EventButtonClick(false, false); }
  void RemoveActiveButtonClick() { EventButtonClick(true, true); }
  void RemoveDeactiveButtonClick() { EventButtonClick(false, true); }
  void AddPopupSerialNumberClick();
  void AddPopupMemoryClick() { ShowPickWindow(kvx::kMemoryPage); }
  void AddPopupUserClick() { ShowPickWindow(kvx::kUserPage); }
  void AddPopupHistoryClick() { ShowPickWindow(kvx::kHistoryPage); }
  void PickRows();
  void ClosePickHint();
  bool PickWindowShown() const;
  void MenuOpenMonitoringClick();
  void MenuSaveMonitoringAsClick();

  // Monitoring mode.
  void MenuMonitorClick();
  void BlinkTimerTimer();
  void MessageGridMouseDown(int col, int row);
  void MessageClearBox1Click(bool checked);
  void MessageClearButtonClick();
  void MonitorEndButtonClick();

  // TMonitorPage
  void RequestStatusRefresh() override;
  void MonitorGridChanged() override { RefreshMonitorGrid(); }
  void EventGridChanged(bool /*activation*/) override { RefreshEventGrids(); }
  const TRecords* OpenRecords() const override;
  // TMonitoringShell
  bool LoggedIn() const override;
  void Login() override;
  bool Online() const override;
  void StartOnline() override;
  void StopOnline() override;
  void ShowMessagesPanel(bool shown) override;
  // TClock
  QDateTime Now() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildSplitter();
  void ShowMessageGrid(const TGridRows& rows);
  bool PaintMessageCell(QPainter& painter, const QRect& rect, int col, int row);
  bool PaintMonitorCell(QPainter& painter, const QRect& rect, int col, int row, bool selected);
  void AddEventButtonClick(bool activation);
  void EventButtonClick(bool activation, bool remove);
  void ShowPickWindow(kvx::MainPage page);
  int SelectedMessageNumber() const;
  std::array<QString, 5> UserNames() const;
  std::array<bool, 5> UserVisible() const;
  void ApplyPanelHeights();

  QMainWindow& window_;
  const Ui::TMainForm& ui_;
  const TMainControls controls_;
  TWorkspace& ws_;
  TMessageWindows windows_;
  kvx::TAlarmOutputs sound_;
  TMonitorDialogRunner dialogs_;
  std::unique_ptr<TMonitor> monitor_;
  std::unique_ptr<TMonitoringMode> mode_;
  TMonitorAddForm* addForm_ = nullptr;

  TPageControl* pages_;
  TGrid* monitorGrid_;
  TGrid* activeGrid_;
  TGrid* deactiveGrid_;
  TGrid* messageGrid_;
  QWidget* activeGroup_;
  QWidget* deactiveGroup_;
  QWidget* messagesPanel_;
  QCheckBox* selectAll_;
  QTimer* blinkTimer_;
  QSplitter* splitter_ = nullptr;
  std::optional<std::pair<int, int>> pendingHeights_;
};
