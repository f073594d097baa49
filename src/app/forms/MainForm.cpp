#include "app/forms/MainForm.h"

#include "app/forms/LinkController.h"
#include "app/forms/ToolIcons.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <iterator>

#include "app/WindowPlacement.h"
#include "app/forms/AboutForm.h"
#include "app/forms/AppSetupWindowShell.h"
#include "app/forms/DataCommands.h"
#include "app/forms/FindForm.h"
#include "app/forms/GridDrawing.h"
#include "app/forms/MonitorPageController.h"
#include "app/forms/OnlineController.h"
#include "app/forms/OutputGrids.h"
#include "app/forms/RecordViewGrids.h"
#include "app/forms/WelcomeForm.h"
#include "link/forms/ChangePassForm.h"
#include "link/forms/CommForm.h"
#include "link/forms/CommSetupForm.h"
#include "link/forms/InfoForm.h"
#include "link/forms/LoginForm.h"
#include "platform/Texts.h"
#include "platform/forms/BlockedCloseFilter.h"
#include "platform/forms/Grid.h"
#include "platform/forms/LazyWindow.h"
#include "platform/forms/ListKeyFilter.h"
#include "platform/forms/PageControl.h"
#include "ui_MainForm.h"

namespace txt = kvx::txt;

namespace {

// The status bar's panels: width and alignment.
struct TPanelLayout {
  int width;
  Qt::Alignment align;
};
constexpr TPanelLayout kPanels[5] = {{90, Qt::AlignCenter},
                                     {150, Qt::AlignCenter},
                                     {60, Qt::AlignCenter},
                                     {60, Qt::AlignCenter},
                                     {50, Qt::AlignLeft | Qt::AlignVCenter}};

// The layout's menu item of each command that is one.
constexpr std::pair<TCommand, QAction * Ui::TMainForm::*> kItemActions[] = {
    {TCommand::MenuNew, &Ui::TMainForm::MenuNew},
    {TCommand::MenuOpen, &Ui::TMainForm::MenuOpen},
    {TCommand::MenuSave, &Ui::TMainForm::MenuSave},
    {TCommand::MenuAdd, &Ui::TMainForm::MenuAdd},
    {TCommand::MenuEdit, &Ui::TMainForm::MenuEdit},
    {TCommand::MenuDelete, &Ui::TMainForm::MenuDelete},
    {TCommand::MenuCommSetup, &Ui::TMainForm::MenuCommSetup},
    {TCommand::MenuLogin, &Ui::TMainForm::MenuLogin},
    {TCommand::MenuPassChange, &Ui::TMainForm::MenuPassChange},
    {TCommand::MenuUpload, &Ui::TMainForm::MenuUpload},
    {TCommand::MenuDownload, &Ui::TMainForm::MenuDownload},
    {TCommand::MenuOnline, &Ui::TMainForm::MenuOnline},
    {TCommand::MenuMonitor, &Ui::TMainForm::MenuMonitor}};

// The menus that monitoring mode closes.
constexpr std::pair<TCommand, QMenu * Ui::TMainForm::*> kMenus[] = {
    {TCommand::MFile, &Ui::TMainForm::MFile},
    {TCommand::MEdit, &Ui::TMainForm::MEdit},
    {TCommand::MCommunication, &Ui::TMainForm::MCommunication}};

// The pictures of the tool buttons.
constexpr std::pair<TCommand, TToolGlyph> kToolGlyphs[] = {
    {TCommand::ToolButtonNew, TToolGlyph::New},           {TCommand::ToolButtonOpen, TToolGlyph::Open},
    {TCommand::ToolButtonSave, TToolGlyph::Save},         {TCommand::ToolButtonAdd, TToolGlyph::Add},
    {TCommand::ToolButtonEdit, TToolGlyph::Edit},         {TCommand::ToolButtonDelete, TToolGlyph::Delete},
    {TCommand::ToolButtonLogin, TToolGlyph::Login},       {TCommand::ToolButtonUpload, TToolGlyph::Upload},
    {TCommand::ToolButtonDownload, TToolGlyph::Download}, {TCommand::ToolButtonOnline, TToolGlyph::Online},
    {TCommand::ToolButtonMonitor, TToolGlyph::Monitor}};
static_assert(std::size(kToolGlyphs) == kToolButtons.size(), "a tool button without its picture");

constexpr int kPageCaptions[kvx::kPageCount] = {txt::kPageMemory, txt::kPageUser, txt::kPageHistory,
                                                txt::kPageBattery, txt::kPageMonitor};

}  // namespace

TMainForm::TMainForm(TWorkspace& workspace, QWidget* parent)
    : QMainWindow(parent), ws_(workspace), ui_(std::make_unique<Ui::TMainForm>()), shell_(workspace, *this) {
  ui_->setupUi(this);
  layoutMinimum_ = minimumSize();
  // Hidden in the layout, whatever the page control made of them.
  for (int page = kvx::kHistoryPage; page <= kvx::kMonitorPage; ++page)
    ui_->PageControl->SetTabVisible(page, false);
  ui_->PageControl->SetActivePageIndex(kvx::kMemoryPage);
  ui_->ActiveGrid->SetRangeSelect(false);
  ui_->DeactiveGrid->SetRangeSelect(false);
  // A column without a stored width fits its header and typical value.
  for (TGrid* grid : findChildren<TGrid*>()) grid->SetColumnFit(kvx::ListGridColumnFit(*grid));

  controls_.Layout = ui_.get();
  for (const auto& [button, glyph] : kToolGlyphs) {
    QAction* action = ToolAction(button);
    action->setIcon(ToolIcon(glyph));
    // MenuNew's button is ToolButtonNew.
    if (QWidget* w = ui_->ToolBar1->widgetForAction(action))
      w->setObjectName(QStringLiteral("ToolButton") + action->objectName().mid(4));
  }
  for (int p = 0; p < 5; ++p) {
    auto* panel = new QLabel(this);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(p));
    panel->setMinimumWidth(kPanels[p].width);
    panel->setAlignment(kPanels[p].align);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    if (p == 4)
      ui_->StatusBar->addWidget(panel, 1);
    else
      ui_->StatusBar->addWidget(panel);
    statusPanels_[p] = panel;
  }

  const auto timer = [this](const char* name, int ms, bool singleShot) {
    auto* t = new QTimer(this);
    t->setObjectName(QLatin1String(name));
    t->setInterval(ms);
    t->setSingleShot(singleShot);
    return t;
  };
  controls_.OnLineTimer = timer("OnLineTimer", 500, true);
  controls_.TimeOutTimer = timer("TimeOutTimer", 300, false);
  controls_.BlinkTimer = timer("BlinkTimer", 500, false);

  controls_.AddPopupMenu = new QMenu(this);
  controls_.AddPopupMenu->setObjectName(QStringLiteral("AddPopupMenu"));
  const auto popupItem = [this](const char* name) {
    QAction* a = controls_.AddPopupMenu->addAction(QString());
    a->setObjectName(QLatin1String(name));
    return a;
  };
  controls_.AddPopupSerialNumber = popupItem("AddPopupSerialNumber");
  controls_.AddPopupMemory = popupItem("AddPopupMemory");
  controls_.AddPopupUser = popupItem("AddPopupUser");
  controls_.AddPopupHistory = popupItem("AddPopupHistory");
  monitorPage_ = new TMonitorPageController(*this, ws_, controls_);

  views_ = std::make_unique<TRecordViewGrids>(
      ws_, shell_.SettingsFile, shell_.Receiver.Device,
      TRecordViewGrids::TWidgets{this,
                                 ui_->PageControl,
                                 ui_->MessagesPanel,
                                 {ui_->MemGrid, ui_->UserGrid, ui_->HistoryGrid, ui_->BatteryGrid}});

  connect(ui_->MenuExit, &QAction::triggered, this, &TMainForm::MenuExitClick);
  connect(ui_->MenuAbout, &QAction::triggered, this, &TMainForm::MenuAboutClick);
  output_ = std::make_unique<TOutputGrids>(*this);
  connect(ui_->MenuPrint, &QAction::triggered, this, &TMainForm::MenuPrintClick);
  connect(ui_->MenuExport, &QAction::triggered, this, &TMainForm::MenuExportClick);
  connect(ui_->MenuFind, &QAction::triggered, this, &TMainForm::MenuFindClick);
  connect(ui_->MenuFindNext, &QAction::triggered, this, &TMainForm::MenuFindNextClick);
  connect(ui_->PageControl, &TPageControl::PageControlChange, this, &TMainForm::PageControlChange);
  connect(ui_->MenuAppSetup, &QAction::triggered, this, &TMainForm::MenuAppSetupClick);

  link_ = std::make_unique<TLinkController>(*this);
  // The close box clicked during a command's dialog closes once the command has ended.
  blockedClose_ = std::make_unique<kvx::BlockedCloseFilter>(*this, [this] {
    if (link_->Busy()) link_->CloseWhenIdle();
  });
  // Enter or Escape in an open drop-down list stays with the list, in every dialog of the program.
  listKeys_ = std::make_unique<kvx::ListKeyFilter>();
  connect(ui_->MenuLogin, &QAction::triggered, this, &TMainForm::MenuLoginClick);
  connect(ui_->MenuPassChange, &QAction::triggered, this, &TMainForm::MenuPassChangeClick);
  connect(ui_->MenuCommSetup, &QAction::triggered, this, &TMainForm::MenuCommSetupClick);
  connect(ui_->MenuUpload, &QAction::triggered, this, &TMainForm::MenuUploadClick);
  connect(ui_->MenuDownload, &QAction::triggered, this, &TMainForm::MenuDownloadClick);
  dataCommands_ = std::make_unique<TDataCommands>(*this);
  dataCommands_->Monitor = &monitorPage_->Monitor();
  const std::pair<QAction*, void (TMainForm::*)()> dataCommands[] = {
      {ui_->MenuNew, &TMainForm::MenuNewClick},
      {ui_->MenuOpen, &TMainForm::MenuOpenClick},
      {ui_->MenuOpenBackup, &TMainForm::MenuOpenBackupClick},
      {ui_->MenuClose, &TMainForm::MenuCloseClick},
      {ui_->MenuSave, &TMainForm::MenuSaveClick},
      {ui_->MenuSaveAs, &TMainForm::MenuSaveAsClick},
      {ui_->MenuImport, &TMainForm::MenuImportClick},
      {ui_->MenuAdd, &TMainForm::MenuAddClick},
      {ui_->MenuEdit, &TMainForm::MenuEditClick},
      {ui_->MenuDelete, &TMainForm::MenuDeleteClick}};
  for (const auto& [action, handler] : dataCommands) connect(action, &QAction::triggered, this, handler);
  connect(ui_->BtnAdd, &QPushButton::clicked, this, &TMainForm::BtnAddClick);
  // While the pick window is shown a double click picks the rows instead.
  for (TGrid* grid : {ui_->MemGrid, ui_->UserGrid})
    connect(grid, &TGrid::DataDoubleClicked, this, [this] {
      if (!monitorPage_->PickWindowShown()) MenuEditClick();
    });

  online_ = std::make_unique<TOnlineController>(*this);
  views_->SetListsRefresh([this] { online_->RefreshLists(); });
  online_->MonitorReceived = [this](const QString& code, const QString& button) {
    monitorPage_->Monitor().Prijem(code, button);
  };
  online_->PickWindowShown = [this] { return monitorPage_->PickWindowShown(); };
  monitorPage_->MonitoringModeChanged = [this](bool running) {
    ChangeCommandState([running](TCommandState& s) { s.MonitoringMode = running; });
  };
  monitorPage_->ChangeCommandState = [this](const std::function<void(TCommandState&)>& change) {
    ChangeCommandState(change);
  };
  connect(ui_->MenuOnline, &QAction::triggered, this, &TMainForm::MenuOnlineClick);

  const std::pair<QAction*, void (TMainForm::*)()> monitorCommands[] = {
      {ui_->MenuOpenMonitoring, &TMainForm::MenuOpenMonitoringClick},
      {ui_->MenuSaveMonitoringAs, &TMainForm::MenuSaveMonitoringAsClick},
      {ui_->MenuMonitor, &TMainForm::MenuMonitorClick}};
  for (const auto& [action, handler] : monitorCommands) connect(action, &QAction::triggered, this, handler);
  // The Monitor item stays hidden, so its shortcut is the window's; it does what the item would.
  auto* monitorShortcut = new QShortcut(ui_->MenuMonitor->shortcut(), this);
  monitorShortcut->setObjectName(QStringLiteral("MonitorShortcut"));
  connect(monitorShortcut, &QShortcut::activated, this, [this] {
    if (EnabledCommands(commandState_)[static_cast<int>(TCommand::MenuMonitor)]) MenuMonitorClick();
  });
  monitorPage_->Commands = {[this] { MenuLoginClick(); }, [this] { MenuOnlineClick(); },
                            [this] { StopOnline(); }, [this] { MenuSaveClick(); }};
  const std::pair<QAction*, void (TMonitorPageController::*)()> pickItems[] = {
      {controls_.AddPopupSerialNumber, &TMonitorPageController::AddPopupSerialNumberClick},
      {controls_.AddPopupMemory, &TMonitorPageController::AddPopupMemoryClick},
      {controls_.AddPopupUser, &TMonitorPageController::AddPopupUserClick},
      {controls_.AddPopupHistory, &TMonitorPageController::AddPopupHistoryClick}};
  for (const auto& [action, handler] : pickItems) connect(action, &QAction::triggered, monitorPage_, handler);
  FitMinimumSize();
}

TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::SetWindows(const TWindows& windows) {
  windows_ = windows;
  if (TLazyWindow<TCommSetupForm>* form = windows_.CommSetupForm)
    shell_.Connection.SetSetupForm([form] { return &**form; });
  link_->SetWindows({windows_.LoginForm, windows_.ChangePassForm, windows_.CommForm, windows_.InfoForm});
  if (windows_.AppSetupForm)
    appSetup_ = std::make_unique<TAppSetupWindowShell>(*windows_.AppSetupForm, *this);
  if (windows_.NewForm && windows_.EditForm) dataCommands_->SetDialogs(*windows_.NewForm, *windows_.EditForm);
  views_->SetDialogs(windows_.InfoForm, windows_.FindForm);
  online_->SetCommForm(windows_.CommForm);
  monitorPage_->SetDialogs(windows_.MonitorEditForm, windows_.MonitorEventEditForm, windows_.MonitorAddForm);
}

TPageControl* TMainForm::PageControl() const { return ui_->PageControl; }

QAction* TMainForm::ToolAction(TCommand button) const {
  for (const TToolButtonCommand& tool : kToolButtons)
    if (tool.Button == button)
      for (const auto& [item, action] : kItemActions)
        if (item == tool.Item) return ui_.get()->*action;
  return nullptr;
}

TGrid* TMainForm::FixedGrid(TFixedGrid which) const {
  switch (which) {
    case TFixedGrid::BatteryGrid: return ui_->BatteryGrid;
    case TFixedGrid::HistoryGrid: return ui_->HistoryGrid;
    case TFixedGrid::MonitorGrid: return ui_->MonitorGrid;
    case TFixedGrid::ActiveGrid: return ui_->ActiveGrid;
    case TFixedGrid::DeactiveGrid: return ui_->DeactiveGrid;
    case TFixedGrid::MessageGrid: return ui_->MessageGrid;
  }
  return nullptr;
}

std::span<const kvx::TTextBinding> TMainForm::Texts() {
  static constexpr kvx::TTextBinding kTexts[] = {
      {"MFile", txt::kMenuFile},
      {"MEdit", txt::kMenuEdit},
      {"MCommunication", txt::kMenuComm},
      {"MSettings", txt::kMenuSettings},
      {"MHelp", txt::kMenuHelp},
      {"MenuNew", txt::kMenuNew},
      {"MenuOpen", txt::kMenuOpen},
      {"MenuSave", txt::kMenuSaveAll},
      {"MenuSaveAs", txt::kMenuSaveAs},
      {"MenuImport", txt::kMenuImport},
      {"MenuExport", txt::kMenuExport},
      {"MenuPrint", txt::kMenuPrint},
      {"MenuClose", txt::kMenuClose},
      {"MenuExit", txt::kMenuExit},
      {"MenuAdd", txt::kMenuAdd},
      {"MenuEdit", txt::kMenuEditRecord},
      {"MenuDelete", txt::kMenuDelete},
      {"MenuOpenBackup", txt::kMenuOpenBackup},
      {"MenuCut", txt::kMenuCut},
      {"MenuCopy", txt::kMenuCopy},
      {"MenuPaste", txt::kMenuPaste},
      {"MenuCommSetup", txt::kMenuCommSetup},
      {"MenuAppSetup", txt::kMenuAppSetup},
      {"MenuPassChange", txt::kMenuPassChange},
      {"MenuUpload", txt::kMenuUpload},
      {"MenuDownload", txt::kMenuDownload},
      {"MenuAbout", txt::kMenuAbout},
      {"MenuFind", txt::kMenuFind},
      {"MenuFindNext", txt::kMenuFindNext},
      {"MenuMonitor", txt::kMenuMonitor},
      {"MenuOpenMonitoring", txt::kMenuOpenMonitoring},
      {"MenuSaveMonitoringAs", txt::kMenuSaveMonitoringAs},
      {"ActiveGroup", txt::kMonitorActiveGroup},
      {"DeactiveGroup", txt::kMonitorDeactiveGroup},
      {"AddActiveButton", txt::kMonitorAddEvent},
      {"EditActiveButton", txt::kMonitorEditEvent},
      {"RemoveActiveButton", txt::kMonitorRemoveEvent},
      {"AddDeactiveButton", txt::kMonitorAddEvent},
      {"EditDeactiveButton", txt::kMonitorEditEvent},
      {"RemoveDeactiveButton", txt::kMonitorRemoveEvent},
      {"AddPopupSerialNumber", txt::kPickBySerial},
      {"AddPopupMemory", txt::kPickFromMemoryView},
      {"AddPopupUser", txt::kPickFromFileView},
      {"AddPopupHistory", txt::kPickFromHistory},
      {"ClearBox0", txt::kBatteryClearBox0},
      {"ClearBox1", txt::kBatteryClearBox1},
      {"ClearBox2", txt::kBatteryClearBox2},
      {"ClearButton", txt::kBatteryClearButton},
      {"MessageClearBox1", txt::kMessageClearBox1},
      {"MessageClearButton", txt::kMessageClearButton},
      {"MonitorEndButton", txt::kMonitorEndButton},
      {"LLastTx", txt::kOnlineLastTx},
      {"LLastBtn", txt::kColButtons},
      {"LLastMem", txt::kOnlineLastMem},
      {"BtnAdd", txt::kOnlineAdd},
  };
  return kTexts;
}

void TMainForm::ApplyLanguage() {
  const PopisType& t = ws_.LanguageTable;
  QHash<QString, QObject*> objects;
  for (QObject* o : findChildren<QObject*>()) objects.insert(o->objectName(), o);
  for (const kvx::TTextBinding& b : Texts()) {
    QObject* o = objects.value(QLatin1String(b.object));
    const QString text = t[b.text] + QString::fromLatin1(b.suffix);
    if (auto* a = qobject_cast<QAction*>(o))
      a->setText(text);
    else if (auto* m = qobject_cast<QMenu*>(o))
      m->setTitle(text);
    else if (auto* g = qobject_cast<QGroupBox*>(o))
      g->setTitle(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(o))
      button->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(o))
      l->setText(text);
  }
  ui_->MenuLogin->setText(t[ws_.LoggedIn ? txt::kMenuLogout : txt::kMenuLogin]);
  ui_->MenuOnline->setText(t[ws_.Online ? txt::kMenuOnlineStop : txt::kMenuOnlineStart]);
  for (int p = 0; p < kvx::kPageCount; ++p) ui_->PageControl->SetPageCaption(p, t[kPageCaptions[p]]);
  // The tool buttons show the layout's short captions; their hints follow the language.
  for (const TToolButtonCommand& tool : kToolButtons) {
    QAction* a = ToolAction(tool.Button);
    a->setToolTip(QString(a->text()).remove(u'&'));
    a->setIconText(QString(a->text()).remove(u'&').remove(QStringLiteral(" ...")));
  }
}

void TMainForm::ShareLanguageTable() {
  if (windows_.CommForm) windows_.CommForm->LanguageTable = &ws_.LanguageTable;
  if (windows_.LoginForm) windows_.LoginForm->LanguageTable = &ws_.LanguageTable;
  if (windows_.ChangePassForm) windows_.ChangePassForm->LanguageTable = &ws_.LanguageTable;
}

void TMainForm::ApplySettings(const TAppSettings& s) {
  ui_->PageControl->SetActivePageIndex(s.PageControl);
  for (int g = 0; g < kFixedGridCount; ++g) {
    const auto which = static_cast<TFixedGrid>(g);
    TGrid* grid = FixedGrid(which);
    const std::vector<int>& widths = s.Widths(which);
    const std::vector<int> defaults = FixedGridDefaultWidths(which);
    grid->SetColCount(static_cast<int>(defaults.size()));
    for (int c = 0; c < grid->ColCount() && c < static_cast<int>(widths.size()); ++c)
      grid->SetColWidth(c, widths[c], defaults[c]);
  }
  if (windowState() == Qt::WindowNoState) {
    PlaceWindow(s.Window);
    // Until the window manager has framed the window its frame is not known;
    // once it is, the window is placed again so that the frame fits too.
    if (frameGeometry() == geometry()) unframedPlace_ = s.Window;
  }
  if (s.WindowState == wsMaximized)
    setWindowState(Qt::WindowMaximized);
  else if (s.WindowState == wsMinimized)
    setWindowState(Qt::WindowMinimized);
  monitorPage_->SetPanelHeights(s.ActivePanelHeight, s.DeactivePanelHeight);
}

void TMainForm::PlaceWindow(const QRect& stored) {
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                         frame.right() - client.right(), frame.bottom() - client.bottom());
  QList<QRect> screens{QGuiApplication::primaryScreen()->availableGeometry()};
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen()) screens << screen->availableGeometry();
  const QRect placed = PlaceOnScreen(stored, margins, screens, minimumSize());
  resize(placed.size());
  // The stored corner is the frame's. A window that is not yet framed would
  // place its client area there: the window system is told that the
  // position is the frame's.
  move(placed.topLeft());
  if (QWindow* window = windowHandle()) window->setFramePosition(placed.topLeft());
}

void TMainForm::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (!unframedPlace_ || frameGeometry() == geometry()) return;
  const QRect stored = *unframedPlace_;
  unframedPlace_.reset();
  if (windowState() == Qt::WindowNoState) PlaceWindow(stored);
}

void TMainForm::CollectSettings(TAppSettings& s) {
  s.PageControl = ui_->PageControl->ActivePageIndex();
  for (int g = 0; g < kFixedGridCount; ++g) {
    const auto which = static_cast<TFixedGrid>(g);
    const TGrid* grid = FixedGrid(which);
    std::vector<int> widths = FixedGridDefaultWidths(which);
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
      // A column not shown yet keeps no width, so that it fits once it is.
      if (grid->ColFitPending(c))
        widths[c] = kvx::kFitColumnWidth;
      else if (c < grid->ColCount())
        widths[c] = grid->ColWidth(c);
    }
    s.Widths(which) = std::move(widths);
  }
  std::tie(s.ActivePanelHeight, s.DeactivePanelHeight) = monitorPage_->PanelHeights();
  s.LastMonitorFile = monitorPage_->Monitor().FileName;
  const Qt::WindowStates state = windowState();
  if (state & Qt::WindowMinimized)
    s.WindowState = wsMinimized;
  else if (state & Qt::WindowMaximized)
    s.WindowState = wsMaximized;
  else
    s.WindowState = wsNormal;
  if (s.WindowState == wsNormal) s.Window = QRect(frameGeometry().topLeft(), size());
}

std::vector<int> TMainForm::ColumnWidths(const TGrid& grid) {
  std::vector<int> widths(grid.ColCount());
  for (int c = 0; c < grid.ColCount(); ++c) widths[c] = grid.ColWidth(c);
  return widths;
}

std::vector<int> TMainForm::MemoryViewWidths() const { return ColumnWidths(*ui_->MemGrid); }
std::vector<int> TMainForm::FileViewWidths() const { return ColumnWidths(*ui_->UserGrid); }

TStatusInput TMainForm::StatusInput() const {
  TStatusInput in;
  in.LoggedIn = ws_.LoggedIn;
  in.Online = ws_.Online;
  in.DataFileOpen = ws_.DataFileOpen;
  in.FileSaved = ws_.FileSaved;
  in.MemoryChanged = ws_.MemoryChanged;
  in.MessagesPanelVisible = !ui_->MessagesPanel->isHidden();
  in.ActivePage = ui_->PageControl->ActivePageIndex();
  in.DeviceDescription = shell_.Receiver.Device.Description;
  in.ConnectionText = shell_.Connection.ConnectionText;
  in.DataFilePath = ws_.DataFilePath;
  in.SavedText = ws_.LanguageTable[txt::kStatusSaved];
  in.MonitorHasContent = monitorPage_->Monitor().HasContent;
  in.MonitorSaved = monitorPage_->Monitor().Saved;
  return in;
}

void TMainForm::ApplyStatus(const TStatusView& view) {
  for (int p = 0; p < 5; ++p) statusPanels_[p]->setText(view.Panels[p]);
  ui_->PageControl->SetPageMarked(kvx::kMemoryPage, view.MemoryMarked);
  ui_->PageControl->SetPageMarked(kvx::kUserPage, view.UserMarked);
  if (view.MonitorMarked) ui_->PageControl->SetPageMarked(kvx::kMonitorPage, *view.MonitorMarked);
}

void TMainForm::SetEditingEnabled(bool enabled) {
  ChangeCommandState([enabled](TCommandState& s) { s.Editing = enabled; });
}

void TMainForm::ChangeCommandState(const std::function<void(TCommandState&)>& change) {
  change(commandState_);
  ApplyCommandStates();
}

void TMainForm::ApplyCommandStates() {
  const TCommandSet enabled = EnabledCommands(commandState_);
  const auto on = [&enabled](TCommand c) { return enabled[static_cast<int>(c)]; };
  for (const auto& [command, action] : kItemActions) (ui_.get()->*action)->setEnabled(on(command));
  for (const auto& [command, menu] : kMenus) (ui_.get()->*menu)->menuAction()->setEnabled(on(command));
  ui_->BtnAdd->setEnabled(on(TCommand::BtnAdd));
  controls_.AddPopupMemory->setEnabled(on(TCommand::AddPopupMemory));
  controls_.AddPopupUser->setEnabled(on(TCommand::AddPopupUser));
  // After the items: a tool button takes its item's state whenever the item
  // changes, and a hidden item reports itself disabled.
  for (const TToolButtonCommand& tool : kToolButtons) {
    QAction* action = ToolAction(tool.Button);
    if (QWidget* w = ui_->ToolBar1->widgetForAction(action))
      w->setEnabled(action->isEnabled() && on(tool.Button));
  }
}

void TMainForm::CloseMainWindow() {
  // Also from within the show: the close waits for the loop.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TMainForm::ShowWelcome() {
  if (windows_.WelcomeForm) (*windows_.WelcomeForm)->show();
}

void TMainForm::FocusStartWindows() {
  // The working notice last: it keeps the focus when both are shown.
  for (QWidget* window :
       {static_cast<QWidget*>(windows_.WelcomeForm ? windows_.WelcomeForm->Made() : nullptr),
        static_cast<QWidget*>(windows_.InfoForm)})
    if (window && window->isVisible()) {
      window->raise();
      window->activateWindow();
    }
}

void TMainForm::ShowPage(kvx::MainPage page) { ui_->PageControl->SetActivePageIndex(page); }

void TMainForm::RefreshViews() { views_->Views.RefreshViews(); }

void TMainForm::InitMonitor() { monitorPage_->InitMonitor(); }
bool TMainForm::OpenMonitorFile(const QString& path) { return monitorPage_->OpenMonitorFile(path); }
void TMainForm::MenuMonitorClick() { monitorPage_->MenuMonitorClick(); }
void TMainForm::ClosePickHint() { monitorPage_->ClosePickHint(); }
void TMainForm::MenuOpenMonitoringClick() { monitorPage_->MenuOpenMonitoringClick(); }
void TMainForm::MenuSaveMonitoringAsClick() { monitorPage_->MenuSaveMonitoringAsClick(); }

void TMainForm::FormCreate(const QString& appDir, const QStringList& arguments) {
  shell_.FormCreate(appDir, arguments);
}
void TMainForm::FormShow() { shell_.FormShow(); }
void TMainForm::FormActivate() { shell_.FormActivate(); }
void TMainForm::FormClose() { shell_.FormClose(); }
void TMainForm::FormDestroy() { shell_.FormDestroy(); }
void TMainForm::MenuExitClick() { shell_.MenuExitClick(); }

void TMainForm::MenuAboutClick() {
  if (!windows_.AboutForm) return;
  TAboutForm& about = **windows_.AboutForm;
  about.AboutVersionText = GetFileVersionText();
  about.RxDefPath = QDir(ws_.AppDir).filePath(kRxDefFileName);
  about.exec();
}
void TMainForm::PageControlChange() { shell_.PageControlChange(); }
void TMainForm::MenuAppSetupClick() {
  if (appSetup_) appSetup_->Command.MenuAppSetupClick();
}
void TMainForm::MenuFindClick() { views_->Find.MenuFindClick(); }
void TMainForm::MenuFindNextClick() { views_->Find.MenuFindNextClick(); }
bool TMainForm::FindNext() { return views_->Find.FindNext(); }
void TMainForm::LoadLists() { online_->LoadLists(); }
void TMainForm::MenuOnlineClick() { online_->MenuOnlineClick(); }
void TMainForm::StopOnline() { online_->StopOnline(); }
void TMainForm::RefreshBatteryUserInfo() { online_->RefreshBatteryUserInfo(); }
void TMainForm::RefreshHistoryUserInfo() { online_->RefreshHistoryUserInfo(); }
void TMainForm::RefreshUserInfo() { dataCommands_->RefreshUserInfo(); }
void TMainForm::LoadFileViewWidths() { dataCommands_->LoadFileViewWidths(); }
void TMainForm::MenuPrintClick() { output_->Commands.MenuPrintClick(); }
void TMainForm::MenuExportClick() { output_->Commands.MenuExportClick(); }

void TMainForm::MenuLoginClick() { link_->Commands().MenuLoginClick(); }
void TMainForm::MenuPassChangeClick() { link_->Commands().MenuPassChangeClick(); }
void TMainForm::MenuCommSetupClick() { link_->Commands().MenuCommSetupClick(); }
void TMainForm::MenuUploadClick() { link_->Commands().MenuUploadClick(); }
void TMainForm::MenuDownloadClick() { link_->Commands().MenuDownloadClick(); }
void TMainForm::EnableCommCommands() { link_->EnableCommCommands(); }
void TMainForm::DisableCommCommands(TLinkHold hold) { link_->DisableCommCommands(hold); }
void TMainForm::Logout() { link_->Commands().Logout(); }
void TMainForm::MenuNewClick() { dataCommands_->MenuNewClick(); }
void TMainForm::MenuOpenClick() { dataCommands_->MenuOpenClick(); }
void TMainForm::MenuOpenBackupClick() { dataCommands_->MenuOpenBackupClick(); }
void TMainForm::MenuCloseClick() { dataCommands_->MenuCloseClick(); }
void TMainForm::MenuSaveClick() { dataCommands_->MenuSaveClick(); }
void TMainForm::MenuSaveAsClick() { dataCommands_->MenuSaveAsClick(); }
void TMainForm::MenuImportClick() { dataCommands_->MenuImportClick(); }
void TMainForm::MenuAddClick() { dataCommands_->MenuAddClick(); }
void TMainForm::MenuEditClick() { dataCommands_->MenuEditClick(); }
void TMainForm::MenuDeleteClick() { dataCommands_->MenuDeleteClick(); }
void TMainForm::BtnAddClick() { dataCommands_->BtnAddClick(); }
bool TMainForm::FormCloseQuery() { return dataCommands_->FormCloseQuery(); }

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  FormShow();
}

bool TMainForm::event(QEvent* event) {
  const bool handled = QMainWindow::event(event);
  // Whatever the font, the window is never smaller than its controls need.
  if (event->type() == QEvent::LayoutRequest) FitMinimumSize();
  return handled;
}

void TMainForm::FitMinimumSize() {
  if (layout()) setMinimumSize(layoutMinimum_.expandedTo(layout()->totalMinimumSize()));
}

void TMainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Never under a running exchange: the close comes when it has ended.
  if (link_->Busy()) {
    event->ignore();
    link_->CloseWhenIdle();
    return;
  }
  if (!closed_ && !FormCloseQuery()) return event->ignore();
  if (!closed_) {
    closed_ = true;
    FormClose();
  }
  event->accept();
  // The run ends with the main window, whatever else is open: exit, unlike
  // quit, asks no other window. Outside a running loop there is nothing to end.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}
