/*
 * Builds the main window and wires it to the controllers that do its work. The constructor sets up
 * the layout, then MakeParts creates the monitor page, record views, output, link, data commands,
 * online, setup and welcome parts. Each part gets the widgets it uses and lambdas that reach the
 * other parts through this window, and those lambdas dereference the parts only when they are
 * called. Every enabled state flows through commandState_: ChangeCommandState applies a change,
 * and ApplyCommandStates recomputes the menu items, menus and tool buttons from EnabledCommands.
 * SetWindows hands the lazily made dialogs to the parts, and ApplySettings and CollectSettings
 * move grid widths, panel heights and the window's place to and from TAppSettings.
 */
#include "app/forms/MainForm.h"

#include "app/forms/LinkController.h"
#include "app/forms/ToolIcons.h"

#include <QMenu>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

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
#include "app/forms/StatusPanel.h"
#include "app/forms/WelcomeActions.h"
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
#include "platform/forms/StyleSheetWhenShown.h"
#include "platform/forms/TextFieldFit.h"
#include "ui_MainForm.h"

namespace txt = kvx::txt;

namespace {

// The layout's menu item of each command that is one.
constexpr std::pair<TCommand, QAction * Ui::TMainForm::*> kItemActions[] = {
#define KVX_COMMAND_ITEM(Name) {TCommand::Name, &Ui::TMainForm::Name},
    KVX_COMMANDS(KVX_COMMAND_ITEM, KVX_COMMAND_SKIP, KVX_COMMAND_SKIP, KVX_COMMAND_SKIP)
#undef KVX_COMMAND_ITEM
};

// The menus that monitoring mode closes.
constexpr std::pair<TCommand, QMenu * Ui::TMainForm::*> kMenus[] = {
#define KVX_COMMAND_MENU(Name) {TCommand::Name, &Ui::TMainForm::Name},
    KVX_COMMANDS(KVX_COMMAND_SKIP, KVX_COMMAND_MENU, KVX_COMMAND_SKIP, KVX_COMMAND_SKIP)
#undef KVX_COMMAND_MENU
};

// The pictures of the tool buttons.
constexpr std::pair<TCommand, TToolGlyph> kToolGlyphs[] = {
#define KVX_COMMAND_GLYPH(Name, Item, Glyph) {TCommand::Name, TToolGlyph::Glyph},
    KVX_COMMANDS(KVX_COMMAND_SKIP, KVX_COMMAND_SKIP, KVX_COMMAND_GLYPH, KVX_COMMAND_SKIP)
#undef KVX_COMMAND_GLYPH
};

// A tool button runs a menu item of the layout, so the window finds its action.
static_assert(std::ranges::all_of(kToolButtons,
                                  [](const TToolButtonCommand& tool) {
                                    // Checked at compile time: every tool button's Item must be in
                                    // kItemActions, so ToolAction finds an action for each button
                                    // in kToolButtons.
                                    return std::ranges::any_of(kItemActions, [&tool](const auto& item) {
                                      return item.first == tool.Item;
                                    });
                                  }),
              "a tool button whose item is no menu item");

// A timer of the window, found by its name.
QTimer* NamedTimer(QObject& parent, const char* name, int ms, bool singleShot) {
  // With the window as parent, the timer is deleted along with the window. The object name lets it
  // be found with findChild.
  auto* t = new QTimer(&parent);
  t->setObjectName(QLatin1String(name));
  t->setInterval(ms);
  t->setSingleShot(singleShot);
  return t;
}

// Indexed by page number in ApplyLanguage, so the order must follow the page indices, starting at
// the memory page.
constexpr int kPageCaptions[kvx::kPageCount] = {txt::kPageMemory, txt::kPageUser, txt::kPageHistory,
                                                txt::kPageBattery, txt::kPageMonitor};

}  // namespace

TMainForm::TMainForm(TWorkspace& workspace, QWidget* parent)
    : QMainWindow(parent), ws_(workspace), ui_(std::make_unique<Ui::TMainForm>()), shell_(workspace, *this) {
  // The .ui's minimum is taken before FitMinimumSize or PlaceWindow change it; WantedMinimum grows
  // it to the layout's minimum.
  ui_->setupUi(this);
  layoutMinimum_ = minimumSize();
  // Hidden in the layout, whatever the page control made of them.
  for (int page = kvx::kHistoryPage; page <= kvx::kMonitorPage; ++page)
    ui_->PageControl->SetTabVisible(page, false);
  ui_->PageControl->SetActivePageIndex(kvx::kMemoryPage);
  // Range selection is turned off for both event grids.
  ui_->ActiveGrid->SetRangeSelect(false);
  ui_->DeactiveGrid->SetRangeSelect(false);
  // A column without a stored width fits its header and typical value.
  for (TGrid* grid : findChildren<TGrid*>()) grid->SetColumnFit(kvx::ListGridColumnFit());

  // Each glyph's button gets its icon on the menu item's action. Its toolbar widget is named after
  // the command so that it can be found by object name.
  for (const auto& [button, glyph] : kToolGlyphs) {
    QAction* action = ToolAction(button);
    action->setIcon(ToolIcon(glyph));
    if (QWidget* w = ui_->ToolBar1->widgetForAction(action))
      w->setObjectName(QLatin1String(CommandName(button)));
  }
  statusPanels_ = new TStatusPanels(this);
  statusPanels_->setObjectName(QStringLiteral("StatusPanels"));
  // A stretch of 1 lets the panels take the status bar's free width.
  ui_->StatusBar->addWidget(statusPanels_, 1);
  // A transmitter's code, a button and a memory position whole at any font.
  const std::pair<QLineEdit*, QStringList> onlineFields[] = {
      {ui_->EditLastTx, {QStringLiteral("x0DDDDD"), QStringLiteral("A0DDDDD")}},
      {ui_->EditLastBtn, {QStringLiteral("D")}},
      {ui_->EditLastMem, {QStringLiteral("65536")}}};
  // Each field is fitted to its widest sample, kept within the field's maximum width from the
  // layout.
  for (const auto& [field, samples] : onlineFields)
    new kvx::TTextFieldFit(*field, samples, field->maximumWidth());
  // Both are hidden at start.
  kvx::StyleSheetWhenShown(*ui_->LowBattLabel, QStringLiteral("color: red;"));
  kvx::StyleSheetWhenShown(*ui_->ResizeLine, QStringLiteral("background-color: palette(button-text);"));
  // The parts must exist before the close filter and ConnectCommands, because both reach into
  // link_, dataCommands_, monitorPage_ and the others.
  MakeParts();
  // The close box clicked during a command's dialog closes once the command has ended.
  blockedClose_ = std::make_unique<kvx::BlockedCloseFilter>(*this, [this] {
    // Called for a close that was blocked; only while the link is busy does it turn into a close
    // held until the link is idle.
    if (link_->Busy()) link_->CloseWhenIdle();
  });
  // Enter or Escape in an open drop-down list stays with the list, in every dialog of the program.
  listKeys_ = std::make_unique<kvx::ListKeyFilter>();
  // ConnectCommands runs last here, because it takes pointers to parts that MakeParts has just
  // made.
  ConnectCommands();
  FitMinimumSize();
}

void TMainForm::MakeParts() {
  // The monitor page comes first: MakeDataCommands reads monitorPage_->Monitor() at construction,
  // which it could not do if the page were made later.
  MakeMonitorPage();
  MakeRecordViews();
  MakeOutput();
  MakeLink();
  MakeDataCommands();
  MakeOnline();
  MakeAppSetup();
  MakeWelcome();
}

// Every part gets its own copy of this lambda, but all copies change the one commandState_ and
// re-apply the enabled states.
TCommandStateChange TMainForm::ChangeStateCall() {
  return [this](const std::function<void(TCommandState&)>& change) { ChangeCommandState(change); };
}

std::function<void(kvx::MainPage)> TMainForm::ShowPageCall() {
  return [this](kvx::MainPage page) { ShowPage(page); };
}

std::function<void()> TMainForm::RefreshViewsCall() {
  return [this] { views_->Views.RefreshViews(); };
}

void TMainForm::MakeMonitorPage() {
  // Repeats every 500 ms until it is stopped.
  QTimer* blinkTimer = NamedTimer(*this, "BlinkTimer", 500, false);
  auto* addPopupMenu = new QMenu(this);
  addPopupMenu->setObjectName(QStringLiteral("AddPopupMenu"));
  const auto popupItem = [addPopupMenu](const char* name) {
    // The item starts without text; ApplyLanguage sets it later by looking up the object name in
    // Texts().
    QAction* a = addPopupMenu->addAction(QString());
    a->setObjectName(QLatin1String(name));
    return a;
  };
  QAction* pickSerial = popupItem("AddPopupSerialNumber");
  // The memory and user items are kept as members because ApplyCommandStates enables them; the
  // serial and history items only go to the controller.
  addPopupMemory_ = popupItem("AddPopupMemory");
  addPopupUser_ = popupItem("AddPopupUser");
  QAction* pickHistory = popupItem("AddPopupHistory");

  Ui::TMainForm& ui = *ui_;
  monitorPage_ = new TMonitorPageController(
      *this, ws_,
      {.MonitorPage = ui.MonitorPage,
       .MonitorGrid = ui.MonitorGrid,
       .ActiveGrid = ui.ActiveGrid,
       .DeactiveGrid = ui.DeactiveGrid,
       .ActiveGroup = ui.ActiveGroup,
       .DeactiveGroup = ui.DeactiveGroup,
       .AddActiveButton = ui.AddActiveButton,
       .AddDeactiveButton = ui.AddDeactiveButton,
       .EditActiveButton = ui.EditActiveButton,
       .EditDeactiveButton = ui.EditDeactiveButton,
       .RemoveActiveButton = ui.RemoveActiveButton,
       .RemoveDeactiveButton = ui.RemoveDeactiveButton,
       .MessagesPanel = ui.MessagesPanel,
       .MessageGrid = ui.MessageGrid,
       .MessageClearBox1 = ui.MessageClearBox1,
       .MessageClearButton = ui.MessageClearButton,
       .MonitorEndButton = ui.MonitorEndButton,
       .BlinkTimer = blinkTimer,
       .AddPopupMenu = addPopupMenu,
       .AddPopupSerialNumber = pickSerial,
       .AddPopupMemory = addPopupMemory_,
       .AddPopupUser = addPopupUser_,
       .AddPopupHistory = pickHistory,
       .Pages = ui.PageControl,
       .MemGrid = ui.MemGrid,
       .UserGrid = ui.UserGrid,
       .HistoryGrid = ui.HistoryGrid},
      {.ChangeCommandState = ChangeStateCall(),
       .ShowPage = ShowPageCall(),
       .MonitoringModeChanged = [this](bool running) {
         // The messages panel stands in for the rest of the window.
         for (QWidget* w : std::initializer_list<QWidget*>{ui_->PageControl, ui_->PanelOnline, ui_->ToolBar1})
           w->setVisible(!running);
         // Putting monitoring mode into the command state makes ApplyCommandStates work out which
         // commands stay enabled while it runs.
         ChangeCommandState([running](TCommandState& s) { s.MonitoringMode = running; });
       }});
  // Set after construction, because these lambdas call link_, online_ and dataCommands_, and none
  // of those exist yet at this point.
  monitorPage_->Commands = {.Login = [this] { link_->Commands().MenuLoginClick(); },
                            .Online = [this] { online_->MenuOnlineClick(); },
                            .StopOnline = [this] { online_->StopOnline(); },
                            .SaveAll = [this] { dataCommands_->MenuSaveClick(); }};
}

void TMainForm::MakeRecordViews() {
  Ui::TMainForm& ui = *ui_;
  views_ = std::make_unique<TRecordViewGrids>(
      ws_, shell_.SettingsFile, shell_.Receiver.Device,
      TRecordViewGrids::TWidgets{.Window = this,
                                 .Pages = ui.PageControl,
                                 .MessagesPanel = ui.MessagesPanel,
                                 .Grids = {ui.MemGrid, ui.UserGrid, ui.HistoryGrid, ui.BatteryGrid}});
  // Calls online_ and monitorPage_; by the time the lists are refreshed after construction, both
  // exist.
  views_->SetListsRefresh([this] {
    online_->RefreshLists();
    // The function table just loaded decides the layout, and with it the event lists' user columns.
    monitorPage_->RefreshEventGrids();
  });
}

void TMainForm::MakeOutput() {
  // The calls read views_ and online_ only when they are invoked; online_ is made later in
  // MakeParts.
  output_ = std::make_unique<TOutputGrids>(
      ws_, TOutputGrids::TWidgets{.Window = this, .Pages = ui_->PageControl},
      TOutputGrids::TCalls{
          .PageRows = [this](kvx::MainPage page) -> const TGridRows& { return views_->PageRows(page); },
          .FileColumnMap = [this]() -> const TColumnMap& { return views_->Views.ColumnMap(); },
          .BatteryList = [this]() -> const TBatt* { return online_->BatteryList(); },
          .HistoryList = [this]() -> const THistory* { return online_->HistoryList(); }});
}

void TMainForm::MakeLink() {
  Ui::TMainForm& ui = *ui_;
  // qobject_cast gives null if the toolbar widget for an action is not a QToolButton, and
  // EnableCommCommands skips null buttons.
  link_ = std::make_unique<TLinkController>(
      ws_, shell_.Connection, shell_.Receiver,
      TLinkController::TWidgets{
          .Window = this,
          .MenuLogin = ui.MenuLogin,
          .TransferButtons = {qobject_cast<QToolButton*>(ui.ToolBar1->widgetForAction(ui.MenuDownload)),
                              qobject_cast<QToolButton*>(ui.ToolBar1->widgetForAction(ui.MenuUpload))}},
      TLinkController::TCalls{.ChangeCommandState = ChangeStateCall(),
                              .ShowPage = ShowPageCall(),
                              .RefreshViews = RefreshViewsCall(),
                              .HideMemoryView = [this] { views_->HideMemoryView(); },
                              .RefreshBatteryUserInfo = [this] { online_->RefreshBatteryUserInfo(); },
                              .MenuCloseClick = [this] { dataCommands_->MenuCloseClick(); },
                              .MemoryDropQuery = [this] { return dataCommands_->MemoryDropQuery(); },
                              .RecordsDropQuery = [this] { return dataCommands_->RecordsDropQuery(); },
                              .StopOnline = [this] { online_->StopOnline(); },
                              .MenuOnlineClick = [this] { online_->MenuOnlineClick(); }});
}

void TMainForm::MakeDataCommands() {
  Ui::TMainForm& ui = *ui_;
  dataCommands_ = std::make_unique<TDataCommands>(
      ws_, shell_.Receiver,
      TDataCommands::TWidgets{.Window = this,
                              .Pages = ui.PageControl,
                              .MemGrid = ui.MemGrid,
                              .UserGrid = ui.UserGrid,
                              .MonitorGrid = ui.MonitorGrid,
                              .EditLastTx = ui.EditLastTx,
                              .EditLastBtn = ui.EditLastBtn},
      TDataCommands::TCalls{.ChangeCommandState = ChangeStateCall(),
                            .ShowPage = ShowPageCall(),
                            .RefreshViews = RefreshViewsCall(),
                            .LoadFileViewWidths = [this] { views_->LoadFileViewWidths(); },
                            .SaveFileViewWidths = [this] { views_->SaveFileViewWidths(); },
                            .RefreshBatteryUserInfo = [this] { online_->RefreshBatteryUserInfo(); },
                            .RefreshHistoryUserInfo = [this] { online_->RefreshHistoryUserInfo(); }});
  // Taken once the monitor page exists; the pointer stays valid as long as monitorPage_ does.
  dataCommands_->Monitor = &monitorPage_->Monitor();
}

void TMainForm::MakeOnline() {
  Ui::TMainForm& ui = *ui_;
  online_ = std::make_unique<TOnlineController>(
      ws_, shell_.Connection, shell_.Receiver,
      TOnlineController::TWidgets{.OnLineTimer = NamedTimer(*this, "OnLineTimer", 500, true),
                                  .TimeOutTimer = NamedTimer(*this, "TimeOutTimer", 300, false),
                                  .MenuOnline = ui.MenuOnline,
                                  .EditLastTx = ui.EditLastTx,
                                  .EditLastBtn = ui.EditLastBtn,
                                  .EditLastMem = ui.EditLastMem,
                                  .LowBattLabel = ui.LowBattLabel,
                                  .BatteryGrid = ui.BatteryGrid,
                                  .HistoryGrid = ui.HistoryGrid,
                                  .HistoryPage = ui.HistoryPage,
                                  .ClearBoxes = {ui.ClearBox0, ui.ClearBox1, ui.ClearBox2},
                                  .ClearButton = ui.ClearButton,
                                  .Pages = ui.PageControl,
                                  .MemGrid = ui.MemGrid,
                                  .UserGrid = ui.UserGrid,
                                  .MessagesPanel = ui.MessagesPanel},
      TOnlineController::TCalls{
          .ChangeCommandState = ChangeStateCall(),
          .ShowPage = ShowPageCall(),
          .SelectRow = [this](kvx::MainPage page, int row) { views_->SelectRow(page, row); },
          .FindSerial = [this](const QString& serial) { return views_->FindSerial(serial); },
          .MenuLoginClick = [this] { link_->Commands().MenuLoginClick(); },
          .MonitorReceived = [this](const QString& code,
                                    const QString& button) { monitorPage_->Monitor().Prijem(code, button); },
          .PickWindowShown = [this] { return monitorPage_->PickWindowShown(); }});
}

void TMainForm::MakeAppSetup() {
  appSetup_ = std::make_unique<TAppSetupWindowShell>(
      shell_, TAppSetupWindowShell::TCalls{
                  .CollectSettings = [this](TAppSettings& settings) { CollectSettings(settings); },
                  .RefreshViews = RefreshViewsCall(),
                  .FileViewColumnMoved = [this](int from, int to) { views_->MoveFileViewWidth(from, to); },
                  .SetSoundOutputs =
                      [this](bool card, bool speaker) { monitorPage_->Sound().SetOutputs(card, speaker); },
                  .RefreshMonitorGrids =
                      [this] {
                        // The monitor grid is refreshed first and then the monitor's message grid,
                        // both after a change of settings.
                        monitorPage_->RefreshMonitorGrid();
                        monitorPage_->Monitor().MessageGridRefresh();
                      },
                  .TruncateHistory = [this](int length) { online_->TruncateHistory(length); },
                  .ClearHistoryFile = [this] { online_->ClearHistoryFile(); }});
}

void TMainForm::MakeWelcome() {
  welcome_ = std::make_unique<TWelcomeActions>(
      TWelcomeActions::TCalls{
          .MenuNewClick = [this] { dataCommands_->MenuNewClick(); },
          .MenuOpenClick = [this] { dataCommands_->MenuOpenClick(); },
          .OpenDataFile = [this](const QString& path) { dataCommands_->OpenDataFile(path); },
          .MenuLoginClick = [this] { link_->Commands().MenuLoginClick(); },
          .MenuCommSetupClick = [this] { link_->Commands().MenuCommSetupClick(); }},
      shell_.Connection);
}

void TMainForm::ConnectCommands() {
  Ui::TMainForm& ui = *ui_;
  // Exit goes through the shell, which decides how the program ends.
  connect(ui.MenuExit, &QAction::triggered, this, [this] { shell_.MenuExitClick(); });
  connect(ui.MenuAbout, &QAction::triggered, this, &TMainForm::MenuAboutClick);
  connect(ui.PageControl, &TPageControl::PageControlChange, this, [this] { shell_.PageControlChange(); });
  connect(ui.MenuAppSetup, &QAction::triggered, this, [this] { appSetup_->Command.MenuAppSetupClick(); });
  connect(ui.MenuPrint, &QAction::triggered, this, [this] { output_->Commands.MenuPrintClick(); });
  connect(ui.MenuExport, &QAction::triggered, this, [this] { output_->Commands.MenuExportClick(); });
  connect(ui.MenuFind, &QAction::triggered, this, [this] { views_->Find.MenuFindClick(); });
  connect(ui.MenuFindNext, &QAction::triggered, this, [this] { views_->Find.MenuFindNextClick(); });

  TLinkCommands* link = &link_->Commands();
  const std::pair<QAction*, void (TLinkCommands::*)()> linkCommands[] = {
      {ui.MenuLogin, &TLinkCommands::MenuLoginClick},
      {ui.MenuPassChange, &TLinkCommands::MenuPassChangeClick},
      {ui.MenuCommSetup, &TLinkCommands::MenuCommSetupClick},
      {ui.MenuUpload, &TLinkCommands::MenuUploadClick},
      {ui.MenuDownload, &TLinkCommands::MenuDownloadClick}};
  // TLinkCommands is the receiver, so each item calls its handler directly, and the connection
  // ends when the commands object is destroyed.
  for (const auto& [action, handler] : linkCommands) connect(action, &QAction::triggered, link, handler);

  TDataCommands* data = dataCommands_.get();
  const std::pair<QAction*, void (TDataCommands::*)()> dataCommands[] = {
      {ui.MenuNew, &TDataCommands::MenuNewClick},
      {ui.MenuOpen, &TDataCommands::MenuOpenClick},
      {ui.MenuOpenBackup, &TDataCommands::MenuOpenBackupClick},
      {ui.MenuClose, &TDataCommands::MenuCloseClick},
      {ui.MenuSave, &TDataCommands::MenuSaveClick},
      {ui.MenuSaveAs, &TDataCommands::MenuSaveAsClick},
      {ui.MenuImport, &TDataCommands::MenuImportClick},
      {ui.MenuAdd, &TDataCommands::MenuAddClick},
      {ui.MenuEdit, &TDataCommands::MenuEditClick},
      {ui.MenuDelete, &TDataCommands::MenuDeleteClick}};
  // The member pointer is called on data inside a lambda. With the window as the connection's
  // context, the connection ends when the window does.
  for (const auto& [action, handler] : dataCommands)
    connect(action, &QAction::triggered, this, [data, handler = handler] { (data->*handler)(); });
  connect(ui.BtnAdd, &QPushButton::clicked, this, [data] { data->BtnAddClick(); });
  // While the pick window is shown a double click picks the rows instead.
  for (TGrid* grid : {ui.MemGrid, ui.UserGrid})
    connect(grid, &TGrid::DataDoubleClicked, this, [this, data] {
      // While the pick window is shown, the double click is left to the monitor page's pick and no
      // edit dialog opens.
      if (!monitorPage_->PickWindowShown()) data->MenuEditClick();
    });

  // Connected to the online controller itself, with no detour through the window.
  connect(ui.MenuOnline, &QAction::triggered, online_.get(), &TOnlineController::MenuOnlineClick);

  const std::pair<QAction*, void (TMonitorPageController::*)()> monitorCommands[] = {
      {ui.MenuOpenMonitoring, &TMonitorPageController::MenuOpenMonitoringClick},
      {ui.MenuSaveMonitoringAs, &TMonitorPageController::MenuSaveMonitoringAsClick},
      {ui.MenuMonitor, &TMonitorPageController::MenuMonitorClick}};
  for (const auto& [action, handler] : monitorCommands)
    connect(action, &QAction::triggered, monitorPage_, handler);
  // The Monitor item stays hidden, so its shortcut is the window's; it does what the item would.
  auto* monitorShortcut = new QShortcut(ui.MenuMonitor->shortcut(), this);
  monitorShortcut->setObjectName(QStringLiteral("MonitorShortcut"));
  connect(monitorShortcut, &QShortcut::activated, this, [this] {
    // The QShortcut does not check the hidden item's enabled state, so the same EnabledCommands
    // check that enables the item is applied here.
    if (EnabledCommands(commandState_)[static_cast<int>(TCommand::MenuMonitor)])
      monitorPage_->MenuMonitorClick();
  });
}

// The shell is told before the members, parts included, are destroyed.
TMainForm::~TMainForm() { shell_.FormDestroy(); }

void TMainForm::SetWindows(const TWindows& windows) {
  windows_ = windows;
  // The connection gets a lambda instead of the form, so the setup form is made only when the
  // connection first asks for it.
  if (TLazyWindow<TCommSetupForm>* form = windows_.CommSetupForm)
    shell_.Connection.SetSetupForm([form] { return &**form; });
  // The link controller gets only its four dialogs, in the order of TLinkController::TWindows.
  link_->SetWindows({windows_.LoginForm, windows_.ChangePassForm, windows_.CommForm, windows_.InfoForm});
  appSetup_->SetForm(windows_.AppSetupForm);
  // The data commands get their dialogs only when both forms are present.
  if (windows_.NewForm && windows_.EditForm) dataCommands_->SetDialogs(*windows_.NewForm, *windows_.EditForm);
  views_->SetDialogs(windows_.InfoForm, windows_.FindForm);
  online_->SetCommForm(windows_.CommForm);
  monitorPage_->SetDialogs(windows_.MonitorEditForm, windows_.MonitorEventEditForm, windows_.MonitorAddForm);
}

TPageControl* TMainForm::PageControl() const { return ui_->PageControl; }

TWelcomeCommands& TMainForm::WelcomeCommands() { return *welcome_; }

// Two steps: from the tool button's command to its menu item, then to the layout's action for that
// item. Null only for a command with no tool button.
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
  // Reached only with a value outside the enum's cases.
  return nullptr;
}

TGridRows TMainForm::FixedGridHead(TFixedGrid which) const {
  switch (which) {
    case TFixedGrid::BatteryGrid: return online_->BatteryGridHead();
    case TFixedGrid::HistoryGrid: return online_->HistoryGridHead();
    case TFixedGrid::MonitorGrid: return monitorPage_->MonitorGridHead();
    case TFixedGrid::ActiveGrid:
    case TFixedGrid::DeactiveGrid: return monitorPage_->EventGridHead();
    case TFixedGrid::MessageGrid: return monitorPage_->MessageGridHead();
  }
  return {};
}

std::span<const kvx::TTextBinding> TMainForm::Texts() {
  // Pairs object names of the window's children with indices into the language table; two buttons
  // can share one text, for example the add, edit and remove texts of both event groups.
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
  // With two objects of the same name, insert keeps the last one found. Objects without a name are
  // stored under the empty name.
  for (QObject* o : findChildren<QObject*>()) objects.insert(o->objectName(), o);
  for (const kvx::TTextBinding& b : Texts()) {
    // A name that isn't found gives null, every cast below fails, and the binding is skipped.
    QObject* o = objects.value(QLatin1String(b.object));
    // The binding's suffix is added after the translated text.
    const QString text = t[b.text] + QString::fromLatin1(b.suffix);
    // Only actions, menus, group boxes, buttons and labels take a text; objects of any other type
    // are left unchanged.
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
  // These two are set after the bindings, because their text depends on the link's current state
  // and not on a fixed binding.
  ui_->MenuLogin->setText(t[ws_.Link.LoggedIn ? txt::kMenuLogout : txt::kMenuLogin]);
  ui_->MenuOnline->setText(t[ws_.Link.Online ? txt::kMenuOnlineStop : txt::kMenuOnlineStart]);
  // Each page's caption comes from kPageCaptions at the same index.
  for (int p = 0; p < kvx::kPageCount; ++p) ui_->PageControl->SetPageCaption(p, t[kPageCaptions[p]]);
  // The tool buttons show the layout's short captions; their hints follow the language.
  for (const TToolButtonCommand& tool : kToolButtons) {
    QAction* a = ToolAction(tool.Button);
    // For "&Open ...", the tip is "Open ..." and the icon text is "Open".
    a->setToolTip(QString(a->text()).remove(u'&'));
    a->setIconText(QString(a->text()).remove(u'&').remove(QStringLiteral(" ...")));
  }
}

void TMainForm::ShareLanguageTable() {
  const PopisType* table = &ws_.LanguageTable;
  // Each dialog gets a pointer to the one language table, so a later language change reaches it
  // without another call.
  if (windows_.CommForm) windows_.CommForm->WhenMade([table](TCommForm& f) { f.LanguageTable = table; });
  if (windows_.LoginForm) windows_.LoginForm->WhenMade([table](TLoginForm& f) { f.LanguageTable = table; });
  if (windows_.ChangePassForm)
    windows_.ChangePassForm->WhenMade([table](TChangePassForm& f) { f.LanguageTable = table; });
}

void TMainForm::ApplySettings(const TAppSettings& s) {
  // The stored index of the active page is restored before the grids and the window.
  ui_->PageControl->SetActivePageIndex(s.PageControl);
  for (int g = 0; g < kFixedGridCount; ++g) {
    const auto which = static_cast<TFixedGrid>(g);
    TGrid* grid = FixedGrid(which);
    const std::vector<int>& widths = s.Widths(which);
    const std::vector<int> defaults = FixedGridDefaultWidths(which);
    // The column count always comes from the defaults. With 5 default columns and 3 stored widths,
    // columns 0 to 2 take the stored widths and columns 3 and 4 are left as they were; stored
    // widths past column 4 are ignored.
    grid->SetColCount(static_cast<int>(defaults.size()));
    for (int c = 0; c < grid->ColCount() && c < static_cast<int>(widths.size()); ++c)
      grid->SetColWidth(c, widths[c], defaults[c]);
  }
  // A maximised or minimised window is not placed; its stored rectangle is left unused.
  if (windowState() == Qt::WindowNoState) {
    // If the frame is still unknown after placing, the rectangle is kept for moveEvent, which
    // places the window once more after framing.
    PlaceWindow(s.Window);
    // Until the window manager has framed the window its frame is not known;
    // once it is, the window is placed again so that the frame fits too.
    if (frameGeometry() == geometry()) unframedPlace_ = s.Window;
  }
  // The state is set after placing, so leaving the maximised or minimised state brings back the
  // placed rectangle as the normal geometry.
  if (s.WindowState == wsMaximized)
    setWindowState(Qt::WindowMaximized);
  else if (s.WindowState == wsMinimized)
    setWindowState(Qt::WindowMinimized);
  // The two monitor panel heights are handed to the monitor page.
  monitorPage_->SetPanelHeights(s.ActivePanelHeight, s.DeactivePanelHeight);
}

QMargins TMainForm::FrameMargins() const {
  // Before the window system has framed the window, both rectangles are the same and all four
  // margins are 0.
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                  frame.bottom() - client.bottom());
}

QSize TMainForm::WantedMinimum() const {
  // Without a layout, only the .ui's minimum counts; with one, each side is the larger of the two,
  // so 600×400 and 640×380 give 640×400.
  return layout() ? layoutMinimum_.expandedTo(layout()->totalMinimumSize()) : layoutMinimum_;
}

void TMainForm::PlaceWindow(const QRect& stored) {
  // The primary screen comes first, then the others in the order Qt lists them.
  QList<QRect> screens{QGuiApplication::primaryScreen()->availableGeometry()};
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen()) screens << screen->availableGeometry();
  const QSize wanted = WantedMinimum();
  // The minimum is cut down to the placed size: a wanted 800×600 on a placed 1024×500 becomes
  // 800×500.
  const QRect placed = PlaceOnScreen(stored, FrameMargins(), screens, wanted);
  // On a screen smaller than the controls need, the window may be smaller too.
  setMinimumSize(wanted.boundedTo(placed.size()));
  resize(placed.size());
  // The stored corner is the frame's. A window that is not yet framed would
  // place its client area there: the window system is told that the
  // position is the frame's.
  move(placed.topLeft());
  // Without a native window yet, only move is done and the frame position is left for later.
  if (QWindow* window = windowHandle()) window->setFramePosition(placed.topLeft());
}

void TMainForm::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // Only one move matters: the first one after the frame becomes known while a place is held.
  if (!unframedPlace_ || frameGeometry() == geometry()) return;
  const QRect stored = *unframedPlace_;
  // Reset before PlaceWindow, whose own moves would otherwise come back here and place the window
  // again.
  unframedPlace_.reset();
  // If the window was maximised or minimised in the meantime, the held place is dropped without
  // use.
  if (windowState() == Qt::WindowNoState) PlaceWindow(stored);
}

void TMainForm::CollectSettings(TAppSettings& s) {
  s.PageControl = ui_->PageControl->ActivePageIndex();
  for (int g = 0; g < kFixedGridCount; ++g) {
    const auto which = static_cast<TFixedGrid>(g);
    const TGrid* grid = FixedGrid(which);
    // Starts from the defaults, so a column the grid doesn't have keeps its default width.
    std::vector<int> widths = FixedGridDefaultWidths(which);
    // A column never filled keeps the width it would fit to; one past the
    // header has no text and keeps its default.
    const TGridRows head = FixedGridHead(which);
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
      // A column still waiting for its fit is saved at the width its header text and sample would
      // give; a missing header or sample gives an empty string through value().
      if (grid->ColFitPending(c))
        widths[c] = grid->FittedWidth(c, head.Header.value(c), head.Samples.value(c));
      else if (c < grid->ColCount())
        widths[c] = grid->ColWidth(c);
    }
    s.Widths(which) = std::move(widths);
  }
  // The two monitor panel heights come back as a pair.
  std::tie(s.ActivePanelHeight, s.DeactivePanelHeight) = monitorPage_->PanelHeights();
  s.LastMonitorFile = monitorPage_->Monitor().FileName;
  const Qt::WindowStates state = windowState();
  // Minimised is checked first, so a window that is both minimised and maximised is saved as
  // minimised.
  if (state & Qt::WindowMinimized)
    s.WindowState = wsMinimized;
  else if (state & Qt::WindowMaximized)
    s.WindowState = wsMaximized;
  else
    s.WindowState = wsNormal;
  // As in PlaceWindow, the corner is the frame's and the size is the client area's; a maximised or
  // minimised window keeps the rectangle stored before.
  if (s.WindowState == wsNormal) s.Window = QRect(frameGeometry().topLeft(), size());
}

std::vector<int> TMainForm::MemoryViewWidths() const { return views_->ViewWidths(TRecordView::Memory); }
std::vector<int> TMainForm::FileViewWidths() const { return views_->ViewWidths(TRecordView::File); }

// A snapshot of the link, file, memory, page and monitor state that the status panels are computed
// from.
TStatusInput TMainForm::StatusInput() const {
  TStatusInput in;
  in.LoggedIn = ws_.Link.LoggedIn;
  in.Online = ws_.Link.Online;
  in.DataFileOpen = ws_.DataFile.DataFileOpen;
  in.FileSaved = ws_.DataFile.FileSaved;
  in.MemoryChanged = ws_.Memory.MemoryChanged;
  // isHidden follows the panel's own hidden flag, so the result does not depend on whether the
  // window itself is shown.
  in.MessagesPanelVisible = !ui_->MessagesPanel->isHidden();
  in.ActivePage = ui_->PageControl->ActivePageIndex();
  in.DeviceDescription = shell_.Receiver.Device.Description;
  in.ConnectionText = shell_.Connection.ConnectionText;
  in.DataFilePath = ws_.DataFile.DataFilePath;
  in.SavedText = ws_.LanguageTable[txt::kStatusSaved];
  in.ReceptionRetries = ws_.Link.ReceptionRetries;
  in.RetriesText = ws_.LanguageTable[txt::kStatusReceptionRetries];
  in.MonitorHasContent = monitorPage_->Monitor().HasContent;
  in.MonitorSaved = monitorPage_->Monitor().Saved;
  return in;
}

void TMainForm::ApplyStatus(const TStatusView& view) {
  statusPanels_->SetTexts(view.Panels);
  ui_->PageControl->SetPageMarked(kvx::kMemoryPage, view.MemoryMarked);
  ui_->PageControl->SetPageMarked(kvx::kUserPage, view.UserMarked);
  // Without a value, the monitor page's mark is left as it is.
  if (view.MonitorMarked) ui_->PageControl->SetPageMarked(kvx::kMonitorPage, *view.MonitorMarked);
}

void TMainForm::SetEditingEnabled(bool enabled) {
  ChangeCommandState([enabled](TCommandState& s) { s.Editing = enabled; });
}

void TMainForm::ChangeCommandState(const std::function<void(TCommandState&)>& change) {
  // The change always runs on the one shared state, and every change is followed by a full
  // re-apply.
  change(commandState_);
  ApplyCommandStates();
}

void TMainForm::ApplyCommandStates() {
  const TCommandSet enabled = EnabledCommands(commandState_);
  const auto on = [&enabled](TCommand c) { return enabled[static_cast<int>(c)]; };
  // The items are enabled from the command set; the menus are enabled through their menu actions.
  for (const auto& [command, action] : kItemActions) (ui_.get()->*action)->setEnabled(on(command));
  for (const auto& [command, menu] : kMenus) (ui_.get()->*menu)->menuAction()->setEnabled(on(command));
  ui_->BtnAdd->setEnabled(on(TCommand::BtnAdd));
  addPopupMemory_->setEnabled(on(TCommand::AddPopupMemory));
  addPopupUser_->setEnabled(on(TCommand::AddPopupUser));
  // After the items: a tool button takes its item's state whenever the item
  // changes, and a hidden item reports itself disabled.
  for (const TToolButtonCommand& tool : kToolButtons) {
    // A button is enabled only if both its item's action and its own command are enabled.
    QAction* action = ToolAction(tool.Button);
    if (QWidget* w = ui_->ToolBar1->widgetForAction(action))
      w->setEnabled(action->isEnabled() && on(tool.Button));
  }
}

// Queued, so the close runs from the event loop even when it is asked for while the window is
// being shown.
void TMainForm::CloseMainWindow() {
  // Also from within the show: the close waits for the loop.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TMainForm::ShowWelcome(bool afterFirstPaint) {
  // Without a welcome window, nothing is shown and nothing is kept for later.
  if (!windows_.WelcomeForm) return;
  // A window that is not shown, or minimised, has no paint to wait for.
  if (!afterFirstPaint || !isVisible() || isMinimized()) {
    (*windows_.WelcomeForm)->show();
    return;
  }
  // The panel goes where its centring would put it now: once the window system has framed this
  // window, the centring would take another place.
  QList<QSize> frames;
  // Each visible top-level window's frame offset: a window at x 100 whose client area starts at
  // 108 gives a width of 8.
  for (const QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible()) frames << QSize(top->geometry().x() - top->x(), top->geometry().y() - top->y());
  const QScreen* on = screen();
  // Holds the centre of the window in global coordinates, the guessed dialog frame and the
  // screen's free area; the paint handler in event shows the panel later.
  welcomeWaits_ = TDialogPlace{mapToGlobal(QPoint(0, 0)) + QPoint(width() / 2, height() / 2),
                               DialogFrameGuess(frames), on ? on->availableGeometry() : QRect()};
}

void TMainForm::ShowWaitingWelcome() {
  if (!welcomeWaits_) return;
  TWelcomeForm& panel = **windows_.WelcomeForm;
  // exchange clears the held place before the show, so the paints that follow the show cannot
  // queue the panel a second time.
  panel.PlaceAtNextShow(*std::exchange(welcomeWaits_, std::nullopt));
  panel.show();
  // Laid out before the window system answers the show, as when it comes during the start: with a
  // fractional scale, that answer, rounded, would otherwise leave the panel a pixel taller.
  QCoreApplication::sendPostedEvents(&panel, QEvent::LayoutRequest);
  // The activation that gave the panel the focus came before it.
  if (isActiveWindow()) FocusStartWindows();
}

void TMainForm::FocusStartWindows() {
  // The working notice last: it keeps the focus when both are shown.
  for (QWidget* window :
       {static_cast<QWidget*>(windows_.WelcomeForm ? windows_.WelcomeForm->IfMade() : nullptr),
        static_cast<QWidget*>(windows_.InfoForm ? windows_.InfoForm->IfMade() : nullptr)})
    if (window && window->isVisible()) {
      // Raised and activated in order, so the notice, coming last, ends up on top with the focus.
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

void TMainForm::MenuAboutClick() {
  if (!windows_.AboutForm) return;
  TAboutForm& about = **windows_.AboutForm;
  // The version text and the path of the definitions file next to the program are set before each
  // exec.
  about.AboutVersionText = GetFileVersionText();
  about.RxDefPath = QDir(ws_.AppDir).filePath(kRxDefFileName);
  about.exec();
}

void TMainForm::LoadLists() { online_->LoadLists(); }
void TMainForm::MenuOnlineClick() { online_->MenuOnlineClick(); }
void TMainForm::StopOnline() { online_->StopOnline(); }
void TMainForm::RefreshBatteryUserInfo() { online_->RefreshBatteryUserInfo(); }
void TMainForm::RefreshHistoryUserInfo() { online_->RefreshHistoryUserInfo(); }
void TMainForm::RefreshUserInfo() { dataCommands_->RefreshUserInfo(); }
void TMainForm::LoadFileViewWidths() { views_->LoadFileViewWidths(); }
void TMainForm::MenuDownloadClick() { link_->Commands().MenuDownloadClick(); }
void TMainForm::EnableCommCommands() { link_->EnableCommCommands(); }
void TMainForm::Logout() { link_->Commands().Logout(); }

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // shown_ makes FormShow run only for the first show, not after a minimise or hide.
  if (shown_) return;
  shown_ = true;
  shell_.FormShow();
}

bool TMainForm::event(QEvent* event) {
  // The base class handles the event first, so the layout's minimum is already updated when
  // FitMinimumSize reads it.
  const bool handled = QMainWindow::event(event);
  // Whatever the font, the window is never smaller than its controls need.
  if (event->type() == QEvent::LayoutRequest) FitMinimumSize();
  // Once this paint is on the screen.
  if (event->type() == QEvent::Paint && welcomeWaits_)
    QMetaObject::invokeMethod(this, &TMainForm::ShowWaitingWelcome, Qt::QueuedConnection);
  return handled;
}

void TMainForm::FitMinimumSize() {
  const QScreen* on = screen();
  const QSize wanted = WantedMinimum();
  // Without a screen, the wanted size is used as it is; with one, MinimumOnScreen fits it to the
  // screen's free area and the frame.
  setMinimumSize(on ? MinimumOnScreen(wanted, FrameMargins(), on->availableGeometry()) : wanted);
}

void TMainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Only an activation that leaves this window active reaches the shell.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) shell_.FormActivate();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Never under a running exchange: the close comes when it has ended.
  if (link_->Busy()) {
    // Ignored, and the close is held until both the link commands and the connection are idle.
    event->ignore();
    link_->CloseWhenIdle();
    return;
  }
  // closed_ makes the close query and FormClose run only once; a later close event is accepted
  // without asking again.
  if (!closed_ && !dataCommands_->FormCloseQuery()) return event->ignore();
  if (!closed_) {
    closed_ = true;
    shell_.FormClose();
  }
  // Accepted; inside a running event loop the whole program then exits with code 0.
  event->accept();
  // The run ends with the main window, whatever else is open: exit, unlike
  // quit, asks no other window. Outside a running loop there is nothing to end.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}
