#pragma once

#include <QFont>
#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "app/CommandStates.h"
#include "monitor/Monitor.h"
#include "monitor/MonitoringMode.h"
#include "monitor/forms/AlarmMedia.h"
#include "monitor/forms/MessageWindows.h"
#include "monitor/forms/MonitorDialogRunner.h"
#include "receiver/MainPage.h"

class QAction;
class QCheckBox;
class QMainWindow;
class QMenu;
class QPainter;
class QPushButton;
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
  // The least heights, at the default font; a larger font asks more.
  static constexpr int kMonitorGridMinHeight = 90;
  static constexpr int kGroupMinHeight = 125;
  static constexpr int kTickColumnWidth = 32;

  // The controls it drives, and (const) those of the window and the lists it reads.
  struct TWidgets {
    QWidget* MonitorPage = nullptr;
    TGrid* MonitorGrid = nullptr;
    TGrid* ActiveGrid = nullptr;
    TGrid* DeactiveGrid = nullptr;
    QWidget* ActiveGroup = nullptr;
    QWidget* DeactiveGroup = nullptr;
    QPushButton* AddActiveButton = nullptr;
    QPushButton* AddDeactiveButton = nullptr;
    QPushButton* EditActiveButton = nullptr;
    QPushButton* EditDeactiveButton = nullptr;
    QPushButton* RemoveActiveButton = nullptr;
    QPushButton* RemoveDeactiveButton = nullptr;
    // The messages panel of monitoring mode.
    QWidget* MessagesPanel = nullptr;
    TGrid* MessageGrid = nullptr;
    QCheckBox* MessageClearBox1 = nullptr;
    QPushButton* MessageClearButton = nullptr;
    QPushButton* MonitorEndButton = nullptr;
    QTimer* BlinkTimer = nullptr;
    // The pick menu of the Add buttons.
    QMenu* AddPopupMenu = nullptr;
    QAction* AddPopupSerialNumber = nullptr;
    QAction* AddPopupMemory = nullptr;
    QAction* AddPopupUser = nullptr;
    QAction* AddPopupHistory = nullptr;
    const TPageControl* Pages = nullptr;
    // The lists the pick window picks from: the Memory, File and History pages'.
    const TGrid* MemGrid = nullptr;
    const TGrid* UserGrid = nullptr;
    const TGrid* HistoryGrid = nullptr;
  };
  // What it asks of the window.
  struct TCalls {
    // The window's command state: the pick items follow the login and the open data file, and the pick
    // window takes the online panel's Add back.
    TCommandStateChange ChangeCommandState;
    std::function<void(kvx::MainPage page)> ShowPage;
    // The messages panel shown or hidden: the rest of the window and the commands that monitoring mode
    // closes follow.
    std::function<void(bool running)> MonitoringModeChanged;
  };
  TMonitorPageController(QMainWindow& window, TWorkspace& workspace, const TWidgets& widgets, TCalls calls);
  ~TMonitorPageController() override;

  // The dialogs, which the program block makes at their first use.
  void SetDialogs(TLazyWindow<TMonitorEditForm>* messageForm, TLazyWindow<TMonitorEventEditForm>* eventForm,
                  TLazyWindow<TMonitorAddForm>* addForm);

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
  // The header and typical values of the monitor, event or message grid,
  // whether the grid was ever filled or not.
  TGridRows MonitorGridHead() const;
  TGridRows EventGridHead() const;
  TGridRows MessageGridHead() const;

  // The main window's commands that the page and monitoring mode run. They
  // are called, not triggered: a disabled menu item would swallow a trigger.
  struct TMainCommands {
    std::function<void()> Login;
    // Starts online mode, or stops it when it runs.
    std::function<void()> Online;
    std::function<void()> StopOnline;
    std::function<void()> SaveAll;
  };
  TMainCommands Commands;

  // A double click on the message list edits the selected messages.
  void EditMessages();

  // Handlers of the page.
  void RefreshMonitorGrid();
  // Both event grids for the selected message, with the user columns of the current layout.
  void RefreshEventGrids();
  void RefreshEventGrid(bool activation);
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
  void EventGridChanged(bool activation) override { RefreshEventGrid(activation); }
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
  // The areas' minimum heights from the fonts.
  void FitToFont();
  void ShowMessageGrid(const TGridRows& rows);
  // A row of the active-message list is drawn in the monitor font at its message's size.
  QFont MessageRowFont(int fontSize) const;
  int MessageRowHeight(int fontSize) const;
  bool PaintMessageCell(QPainter& painter, const QRect& rect, int col, int row);
  bool PaintMonitorCell(QPainter& painter, const QRect& rect, int col, int row, bool selected);
  void AddEventButtonClick(bool activation);
  void EventButtonClick(bool activation, bool remove);
  void ShowPickWindow(kvx::MainPage page);
  int SelectedMessageNumber() const;
  std::array<QString, 5> UserNames() const;
  std::array<bool, 5> UserVisible() const;
  void ApplyPanelHeights();

  const TWidgets widgets_;
  const TCalls calls_;
  TWorkspace& ws_;
  TMessageWindows windows_;
  kvx::TAlarmOutputs sound_;
  TMonitorDialogRunner dialogs_;
  std::unique_ptr<TMonitor> monitor_;
  std::unique_ptr<TMonitoringMode> mode_;
  TLazyWindow<TMonitorAddForm>* pickForm_ = nullptr;
  // The pick window once it is made; null before.
  TMonitorAddForm* addForm_ = nullptr;

  QSplitter* splitter_ = nullptr;
  std::optional<std::pair<int, int>> pendingHeights_;
};
