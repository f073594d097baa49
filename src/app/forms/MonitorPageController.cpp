/*
 * Runs the monitor page of the main window. The constructor builds a vertical splitter from the
 * page's message list and its two event groups, makes the monitor and its monitoring mode, gives
 * both this controller as the object they call back (the last section below), and wires the grids'
 * drawing, buttons, menu items and blink timer to the handlers here. The expected order is:
 * construct, SetDialogs, then InitMonitor or OpenMonitorFile. Stored panel heights wait in
 * pendingHeights_ until the splitter is visible. The blink timer runs while the messages panel is
 * shown, the pick window is shown or monitoring runs.
 */
#include "app/forms/MonitorPageController.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTimer>

#include "app/ColumnMap.h"
#include "app/GridGeometry.h"
#include "app/HeaderSort.h"
#include "app/MemoryView.h"
#include "app/forms/GridDrawing.h"
#include "monitor/History.h"
#include "monitor/MonitorStyle.h"
#include "monitor/forms/MonitorAddForm.h"
#include "monitor/forms/MonitorEditForm.h"
#include "monitor/forms/MonitorEventEditForm.h"
#include "platform/MessageBox.h"
#include "platform/Texts.h"
#include "platform/forms/Grid.h"
#include "platform/forms/PageControl.h"
#include "receiver/Workspace.h"

namespace {

// Side in pixels of the tick box drawn in the message grid's tick column, centred on the cell's
// glyph strip.
constexpr int kTickBoxSide = 11;
// The activation group's caption; a larger window font is not made smaller there.
constexpr int kActiveCaptionPixels = 13;

// `font` with its size fixed, so that a parent's font no longer decides it.
QFont WithOwnSize(QFont font) {
  // Setting the value the font already has marks its size as set on this font, so a parent's font
  // no longer replaces it; the size stays in the unit it was given.
  if (font.pixelSize() > 0)
    font.setPixelSize(font.pixelSize());
  else
    font.setPointSizeF(font.pointSizeF());
  return font;
}

}  // namespace

TMonitorPageController::TMonitorPageController(QMainWindow& window, TWorkspace& workspace,
                                               const TWidgets& widgets, TCalls calls)
    : QObject(&window),
      widgets_(widgets),
      calls_(std::move(calls)),
      ws_(workspace),
      windows_(&window, [this] { return ws_.Settings.MonitorFont; }),
      dialogs_(&window) {
  // The monitor takes this controller twice, as two of the objects it calls back; the mode is made
  // after it because it takes the monitor.
  monitor_ = std::make_unique<TMonitor>(ws_.LanguageTable, windows_, sound_, *this, *this, dialogs_);
  mode_ = std::make_unique<TMonitoringMode>(*monitor_, *this);
  // The monitor windows show message rows through this controller, and the dialogs read the user
  // column captions afresh each time they need them.
  windows_.OnMessageGrid = [this](const TGridRows& rows) { ShowMessageGrid(rows); };
  dialogs_.UserCaptions = [this] { return UserNames(); };

  // Built first: it moves the grids into the splitter, and FitToFont reads the message list's row
  // height.
  BuildSplitter();

  // The event grids select one row at a time, since EventButtonClick acts only on the current row.
  widgets_.ActiveGrid->SetRangeSelect(false);
  widgets_.DeactiveGrid->SetRangeSelect(false);
  widgets_.ActiveGrid->SetDrawCell(kvx::ListGridDrawCell(*widgets_.ActiveGrid));
  widgets_.DeactiveGrid->SetDrawCell(kvx::ListGridDrawCell(*widgets_.DeactiveGrid));
  // The sort column and direction are read from the settings at paint time, so the header's sort
  // mark follows MonitorGridHeaderPressed without a new drawer.
  const TGridDrawCell list = kvx::ListGridDrawCell(*widgets_.MonitorGrid, [this] {
    return kvx::TGridSort{ws_.Settings.MonitorSortCol, ws_.Settings.MonitorSortUp};
  });
  widgets_.MonitorGrid->SetDrawCell(
      [this, list](QPainter& p, const QRect& rect, int col, int row, TGridDrawState s) {
        // PaintMonitorCell draws only the colour column's data cells and returns false elsewhere,
        // so every other cell falls through to the plain list drawing.
        return PaintMonitorCell(p, rect, col, row, s.Selected) || list(p, rect, col, row, s);
      });
  // Every message grid cell, header included, is drawn by PaintMessageCell, which always returns
  // true.
  widgets_.MessageGrid->SetDrawCell([this](QPainter& p, const QRect& rect, int col, int row, TGridDrawState) {
    return PaintMessageCell(p, rect, col, row);
  });
  // The tick column's width is set again when rows are shown, on each blink tick and when the
  // panel is shown or hidden.
  widgets_.MessageGrid->SetColWidth(TMonitor::kTickColumn, kTickColumnWidth);
  // The rows are drawn in the monitor font at their message's size: a column that fits its values
  // measures them so, at the largest size of the set-up, and its header in the grid's font.
  widgets_.MessageGrid->SetColumnFit([this](const QFont& font, const QString& header, const QString& sample) {
    // Starts from a default message's size so an empty list is still measured. If that size were
    // 10 and the messages had 8 and 14, values would be measured at 14.
    int size = TMonitorData().FontSize;
    for (const TMonitorData& m : monitor_->Messages) size = std::max(size, m.FontSize);
    const QFontMetrics values(MessageRowFont(size), widgets_.MessageGrid);
    return std::max(kvx::FittedColumnWidth(QFontMetrics(kvx::CellFont(font)), header, {}),
                    kvx::FittedColumnWidth(values, {}, sample));
  });
  // The grid's own background, where no row is, is the button face.
  widgets_.MessageGrid->SetEmptyAreaRole(QPalette::Button);

  // A new selection in the message list fills both event grids again for the newly selected
  // message.
  connect(widgets_.MonitorGrid, &TGrid::SelectionChanged, this, &TMonitorPageController::RefreshEventGrids);
  connect(widgets_.MonitorGrid, &TGrid::HeaderPressed, this,
          [this](int col, Qt::MouseButton) { MonitorGridHeaderPressed(col); });
  connect(widgets_.MonitorGrid, &TGrid::DataDoubleClicked, this, &TMonitorPageController::EditMessages);
  connect(widgets_.ActiveGrid, &TGrid::DataDoubleClicked, this,
          &TMonitorPageController::EditActiveButtonClick);
  connect(widgets_.DeactiveGrid, &TGrid::DataDoubleClicked, this,
          &TMonitorPageController::EditDeactiveButtonClick);
  const std::pair<QPushButton*, void (TMonitorPageController::*)()> buttons[] = {
      {widgets_.AddActiveButton, &TMonitorPageController::AddActiveButtonClick},
      {widgets_.AddDeactiveButton, &TMonitorPageController::AddDeactiveButtonClick},
      {widgets_.EditActiveButton, &TMonitorPageController::EditActiveButtonClick},
      {widgets_.EditDeactiveButton, &TMonitorPageController::EditDeactiveButtonClick},
      {widgets_.RemoveActiveButton, &TMonitorPageController::RemoveActiveButtonClick},
      {widgets_.RemoveDeactiveButton, &TMonitorPageController::RemoveDeactiveButtonClick},
      {widgets_.MessageClearButton, &TMonitorPageController::MessageClearButtonClick},
      {widgets_.MonitorEndButton, &TMonitorPageController::MonitorEndButtonClick},
  };
  for (const auto& [button, handler] : buttons) connect(button, &QPushButton::clicked, this, handler);
  connect(widgets_.BlinkTimer, &QTimer::timeout, this, &TMonitorPageController::BlinkTimerTimer);
  connect(widgets_.MessageGrid, &TGrid::CellPressed, this,
          [this](int col, int row, Qt::MouseButton) { MessageGridMouseDown(col, row); });
  connect(widgets_.MessageGrid, &TGrid::HeaderPressed, this,
          [this](int col, Qt::MouseButton) { MessageGridMouseDown(col, 0); });
  // toggled also fires when the code calls setChecked, so MessageGridMouseDown,
  // MessageClearButtonClick and MonitorEndButtonClick all tick or untick every row through
  // MessageClearBox1Click.
  connect(widgets_.MessageClearBox1, &QCheckBox::toggled, this,
          &TMonitorPageController::MessageClearBox1Click);
  // A double click picks the rows while the pick window is shown.
  for (const TGrid* view : {widgets_.MemGrid, widgets_.UserGrid, widgets_.HistoryGrid}) {
    // addForm_ is set only once the pick form exists, so before that a double click does nothing.
    connect(view, &TGrid::DataDoubleClicked, this, [this] {
      if (PickWindowShown()) addForm_->OKButtonClick();
    });
  }
  const std::pair<QAction*, void (TMonitorPageController::*)()> pickItems[] = {
      {widgets_.AddPopupSerialNumber, &TMonitorPageController::AddPopupSerialNumberClick},
      {widgets_.AddPopupMemory, &TMonitorPageController::AddPopupMemoryClick},
      {widgets_.AddPopupUser, &TMonitorPageController::AddPopupUserClick},
      {widgets_.AddPopupHistory, &TMonitorPageController::AddPopupHistoryClick}};
  for (const auto& [action, handler] : pickItems) connect(action, &QAction::triggered, this, handler);
}

// Closes the monitor windows that windows_ opened, while the controller's members still exist.
TMonitorPageController::~TMonitorPageController() { windows_.CloseAll(); }

// Any of the three may be null. addForm_ stays null until the pick form is made, and
// PickWindowShown depends on that.
void TMonitorPageController::SetDialogs(TLazyWindow<TMonitorEditForm>* messageForm,
                                        TLazyWindow<TMonitorEventEditForm>* eventForm,
                                        TLazyWindow<TMonitorAddForm>* addForm) {
  dialogs_.MessageForm = messageForm;
  if (messageForm)
    messageForm->WhenMade([this](TMonitorEditForm& form) {
      form.PlayFile = [this](const QString& path) { sound_.PlayWave(path); };
    });
  dialogs_.EventForm = eventForm;
  pickForm_ = addForm;
  if (pickForm_)
    pickForm_->WhenMade([this](TMonitorAddForm& form) {
      addForm_ = &form;
      connect(addForm_, &TMonitorAddForm::Picked, this, &TMonitorPageController::PickRows);
      connect(addForm_, &TMonitorAddForm::Closed, this, [this] {
        // When the pick window closes, the blink timer keeps running only if monitoring runs;
        // ShowMessagesPanel likewise keeps it for the pick window.
        if (!mode_->Running()) widgets_.BlinkTimer->stop();
        calls_.ShowPage(kvx::kMonitorPage);
      });
    });
}

// Each area is taken out of the page layout into the splitter, and its design maximum height is
// lifted so the splitter can size it. The children cannot collapse, so no area shrinks to nothing.
void TMonitorPageController::BuildSplitter() {
  QWidget* page = widgets_.MonitorPage;
  splitter_ = new QSplitter(Qt::Vertical, page);
  splitter_->setObjectName(QStringLiteral("MonitorSplitter"));
  splitter_->setChildrenCollapsible(false);
  // Their minimum heights follow the font (FitToFont).
  for (QWidget* area :
       std::initializer_list<QWidget*>{widgets_.MonitorGrid, widgets_.ActiveGroup, widgets_.DeactiveGroup}) {
    page->layout()->removeWidget(area);
    area->setMaximumHeight(QWIDGETSIZE_MAX);
    splitter_->addWidget(area);
  }
  // A taller window gives its height to the message list.
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  splitter_->setStretchFactor(2, 0);
  page->layout()->addWidget(splitter_);
  // The splitter is watched so that stored heights are applied once it has a size; the three areas
  // are watched so that their minimums follow font and layout changes.
  for (QObject* watched : std::initializer_list<QObject*>{splitter_, widgets_.MonitorGrid,
                                                          widgets_.ActiveGroup, widgets_.DeactiveGroup})
    watched->installEventFilter(this);
  FitToFont();
}

void TMonitorPageController::FitToFont() {
  // A group's font is also its grid's and buttons' font: they keep the page's.
  const QFont page = splitter_->font();
  // Direct children get the page font at a fixed size, so the larger caption font set below does
  // not pass on to the grid and buttons.
  for (QWidget* child : widgets_.ActiveGroup->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    child->setFont(WithOwnSize(page));
  // The caption's own size waits until it is seen: a font of another size costs much to load at
  // start, and the group's least height holds the caption at either size.
  if (widgets_.ActiveGroup->isVisible()) {
    QFont caption = page;
    // The caption is at least 13 pixels: a 16-pixel page font stays 16, a 10-pixel one becomes 13.
    caption.setPixelSize(std::max(kActiveCaptionPixels, QFontInfo(page).pixelSize()));
    widgets_.ActiveGroup->setFont(caption);
  }
  // The message list keeps the design's least height for rows of the design's height; with taller
  // rows, its header and three whole rows above a scroll bar. A group shows its caption and its
  // three buttons.
  TGrid* list = widgets_.MonitorGrid;
  const int row = list->DefaultRowHeight();
  const int bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
  // With rows taller than the default, room is kept for the frame, the header plus three rows, and
  // the scroll bar. For row 20, frame 1 and bar 16 that is 2 + 80 + 16 = 98. At the default row
  // height the value is 0, so the design minimum holds.
  const int rows = row > TGrid::kDefaultRowHeight ? 2 * list->FrameWidth() + 4 * row + bar : 0;
  list->setMinimumHeight(std::max(kMonitorGridMinHeight, rows));
  for (QWidget* group : {widgets_.ActiveGroup, widgets_.DeactiveGroup})
    group->setMinimumHeight(std::max(kGroupMinHeight, group->layout()->totalMinimumSize().height()));
}

bool TMonitorPageController::eventFilter(QObject* watched, QEvent* event) {
  // Whatever sets the fonts (a style sheet does so widget by widget), the list's font and the
  // groups' layouts say what the areas need.
  if ((watched == widgets_.MonitorGrid && event->type() == QEvent::FontChange) ||
      ((watched == widgets_.ActiveGroup || watched == widgets_.DeactiveGroup) &&
       event->type() == QEvent::LayoutRequest) ||
      (watched == widgets_.ActiveGroup && event->type() == QEvent::Show))
    FitToFont();
  if (watched == splitter_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    ApplyPanelHeights();
  // Events are only observed here: the base class's result is returned, so every event still
  // reaches its widget.
  return QObject::eventFilter(watched, event);
}

void TMonitorPageController::SetPanelHeights(int active, int deactive) {
  // Heights below a group's minimum are raised to it. They are applied at once if the splitter is
  // visible, otherwise at its next show or resize.
  pendingHeights_ = {std::max(active, widgets_.ActiveGroup->minimumHeight()),
                     std::max(deactive, widgets_.DeactiveGroup->minimumHeight())};
  ApplyPanelHeights();
}

void TMonitorPageController::ApplyPanelHeights() {
  // The stored heights wait until the page has its size.
  if (!pendingHeights_ || !splitter_->isVisible()) return;
  // The message list gets what is left of the current total, but never less than its own minimum.
  // With total 600, active 150 and deactive 120 it gets 330.
  const QList<int> sizes = splitter_->sizes();
  int total = 0;
  for (int s : sizes) total += s;
  const auto [active, deactive] = *pendingHeights_;
  // Cleared before setSizes, so the resize that call may cause finds nothing pending and the
  // heights are applied once.
  pendingHeights_.reset();
  splitter_->setSizes(
      {std::max(widgets_.MonitorGrid->minimumHeight(), total - active - deactive), active, deactive});
}

std::pair<int, int> TMonitorPageController::PanelHeights() const {
  // Until the stored heights are applied, they are reported as they are, so settings collected
  // before the page is shown keep them. A missing splitter size reads as 0.
  if (pendingHeights_) return *pendingHeights_;
  const QList<int> sizes = splitter_->sizes();
  return {sizes.value(1), sizes.value(2)};
}

// --- Start-up

void TMonitorPageController::InitMonitor() {
  // The application folder reaches the dialogs, windows and sound before the monitor starts. The
  // last monitor file's name is set before Init runs.
  dialogs_.AppDir = ws_.AppDir;
  windows_.AppDir = ws_.AppDir;
  sound_.Start(ws_.AppDir, ws_.Settings.SoundCard, ws_.Settings.SoundSpeaker);
  monitor_->FileName = ws_.Settings.LastMonitorFile;
  monitor_->Init();
}

bool TMonitorPageController::OpenMonitorFile(const QString& path) {
  // A path that names no file only becomes the monitor's file name, and nothing is loaded;
  // otherwise the result is the load's.
  if (!QFileInfo(path).isFile()) {
    monitor_->FileName = path;
    return false;
  }
  return monitor_->Nacti(path);
}

// --- The page

int TMonitorPageController::SelectedMessageNumber() const {
  // Row 0 is the header, so the current data row is Row() - 1. Its position value lets
  // RefreshMonitorGrid find the same message again after re-sorting.
  return widgets_.MonitorGrid->Rows().Position(widgets_.MonitorGrid->Row() - 1);
}

std::array<QString, 5> TMonitorPageController::UserNames() const { return ws_.Settings.UserColumnNames; }

std::array<bool, 5> TMonitorPageController::UserVisible() const {
  // The multi and single layouts each keep their own set of visible user columns.
  return ws_.Layout() == TViewLayout::Multi ? ws_.Settings.UserColumnVisibleMulti
                                            : ws_.Settings.UserColumnVisibleSingle;
}

TGridRows TMonitorPageController::MonitorGridHead() const {
  return TMonitor::MonitorGridHead(ws_.LanguageTable);
}

TGridRows TMonitorPageController::EventGridHead() const {
  return TMonitor::EventGridHead(ws_.LanguageTable, UserNames(), UserVisible());
}

TGridRows TMonitorPageController::MessageGridHead() const {
  return TMonitor::MessageGridHead(ws_.LanguageTable);
}

void TMonitorPageController::RefreshMonitorGrid() {
  const int number = SelectedMessageNumber();
  const TGridRows rows =
      monitor_->MonitorGridRefresh(ws_.Settings.MonitorSortCol, ws_.Settings.MonitorSortUp);
  {
    // Signals are blocked so that setting the rows and the row does not fill the event grids
    // twice. They are filled once after the block. With nothing selected, message 1 is sought; a
    // result of 0 leaves the grid's own row.
    const QSignalBlocker block(widgets_.MonitorGrid);
    widgets_.MonitorGrid->SetRows(rows);
    const int row = TMonitor::RowOfNumber(rows, number > 0 ? number : 1);
    if (row > 0) widgets_.MonitorGrid->SetRow(row);
  }
  RefreshEventGrids();
}

void TMonitorPageController::RefreshEventGrids() {
  RefreshEventGrid(true);
  RefreshEventGrid(false);
}

void TMonitorPageController::RefreshEventGrid(bool activation) {
  const int number = SelectedMessageNumber();
  // Both event grids are filled for the same selected message, each with the user column names and
  // their visibility.
  if (activation)
    widgets_.ActiveGrid->SetRows(monitor_->ActiveGridRefresh(number, UserNames(), UserVisible()));
  else
    widgets_.DeactiveGrid->SetRows(monitor_->DeactiveGridRefresh(number, UserNames(), UserVisible()));
}

void TMonitorPageController::MonitorGridHeaderPressed(int col) {
  // A press outside any column changes nothing. Otherwise the new sort is stored in the settings
  // before the list is built again.
  if (col < 0) return;
  TAppSettings& s = ws_.Settings;
  const TSortPair sort = ClickSort({s.MonitorSortCol, s.MonitorSortUp}, col);
  s.MonitorSortCol = sort.Column;
  s.MonitorSortUp = sort.Up;
  RefreshMonitorGrid();
}

bool TMonitorPageController::PaintMonitorCell(QPainter& p, const QRect& rect, int col, int row,
                                              bool selected) {
  // Returning true means the cell is fully drawn. A colour cell without a message gets only its
  // background; with one, a swatch inset by 3 pixels with a black outline.
  if (row < 1 || col != TMonitor::kColourColumn) return false;
  p.fillRect(rect, kvx::DataCellBackground(widgets_.MonitorGrid->palette(), selected));
  const int index = monitor_->MessageIndexAt(widgets_.MonitorGrid->Rows(), row);
  if (index < 0) return true;
  const QRect swatch = rect.adjusted(3, 3, -3, -3);
  p.fillRect(swatch, SwatchColor(monitor_->Messages[index].ColorType));
  p.setPen(Qt::black);
  p.drawRect(swatch.adjusted(0, 0, -1, -1));
  return true;
}

void TMonitorPageController::EditMessages() {
  const TGridSelection sel = widgets_.MonitorGrid->Selection();
  // The selection's top and bottom rows are passed, so several messages can be edited together.
  monitor_->Edituj(widgets_.MonitorGrid->Rows(), sel.Top, sel.Bottom);
}

void TMonitorPageController::AddEventButtonClick(bool activation) {
  // The cursor position is read first so that the menu opens where the button was clicked. The
  // command state is refreshed because the pick menu's memory and user items follow login and the
  // open data file.
  const QPoint at = QCursor::pos();
  if (!monitor_->ChooseAddTarget(widgets_.MonitorGrid->Rows(), widgets_.MonitorGrid->Row(), activation))
    return;
  calls_.ChangeCommandState([this](TCommandState& s) {
    s.LoggedIn = ws_.Link.LoggedIn;
    s.DataFileOpen = ws_.DataFile.DataFileOpen;
  });
  widgets_.AddPopupMenu->popup(at);
}

void TMonitorPageController::EventButtonClick(bool activation, bool remove) {
  const int message = monitor_->MessageIndexAt(widgets_.MonitorGrid->Rows(), widgets_.MonitorGrid->Row());
  const TGrid* grid = activation ? widgets_.ActiveGrid : widgets_.DeactiveGrid;
  // The event index is the current row's position minus one. A negative index, or no message at
  // the current row, leaves everything unchanged.
  const int event = grid->Rows().Position(grid->Row() - 1) - 1;
  if (message < 0 || event < 0) return;
  if (remove)
    activation ? monitor_->RemoveActive(message, event) : monitor_->RemoveDeactive(message, event);
  else
    activation ? monitor_->EditActive(message, event) : monitor_->EditDeactive(message, event);
}

void TMonitorPageController::AddPopupSerialNumberClick() {
  monitor_->PridejEvent(QStringLiteral("x000000"), QStringLiteral("0"), true);
}

void TMonitorPageController::ShowPickWindow(kvx::MainPage page) {
  if (!pickForm_) return;
  calls_.ShowPage(page);
  // Dereferencing the lazy window makes the pick form at its first use. While it is shown,
  // reception adds are disabled and the blink timer drives its label.
  TMonitorAddForm& form = **pickForm_;
  form.show();
  form.raise();
  calls_.ChangeCommandState([](TCommandState& s) { s.ReceptionAddable = false; });
  widgets_.BlinkTimer->start();
}

bool TMonitorPageController::PickWindowShown() const { return addForm_ && addForm_->isVisible(); }

void TMonitorPageController::ClosePickHint() {
  if (PickWindowShown()) addForm_->close();
}

void TMonitorPageController::PickRows() {
  const TGrid* grid = nullptr;
  int codeColumn = -1;
  int buttonsColumn = -1;
  // The source grid and its code and buttons columns follow the active page. Pages other than
  // memory, user and history pick nothing.
  switch (widgets_.Pages->ActivePageIndex()) {
    case kvx::kMemoryPage:
      grid = widgets_.MemGrid;
      codeColumn = kMemorySerialColumn;
      buttonsColumn = kMemoryButtonsColumn;
      break;
    case kvx::kUserPage: {
      grid = widgets_.UserGrid;
      const bool multi = ws_.Layout() == TViewLayout::Multi;
      // User columns are configurable, so the code and buttons columns are found through the
      // column map. A position at or past Count() means the column is not shown, and it becomes
      // -1.
      const TColumnMap map =
          TColumnMap::FromList(multi ? ws_.Settings.UserColumnsMulti : ws_.Settings.UserColumnsSingle,
                               UserVisible(), ws_.RxFunctions.SingleRelay);
      auto shown = [&map](int kind) {
        const int position = map.LastPosition(kind);
        return position < map.Count() ? position : -1;
      };
      codeColumn = shown(kvx::ColumnKind::kSerial);
      buttonsColumn = shown(kvx::ColumnKind::kButtons);
      break;
    }
    case kvx::kHistoryPage:
      grid = widgets_.HistoryGrid;
      codeColumn = THistory::kSerialColumn;
      buttonsColumn = THistory::kButtonsColumn;
      break;
    default: return;
  }
  const TGridSelection sel = grid->Selection();
  monitor_->PickEvents(grid->Rows(), sel.Top, sel.Bottom, codeColumn, buttonsColumn);
}

void TMonitorPageController::MenuOpenMonitoringClick() {
  // Unsaved content asks first: Cancel stops, Yes saves through Commands.SaveAll when it is set,
  // and No goes on without saving. Cancelling the file chooser leaves the monitor as it is.
  if (monitor_->HasContent && !monitor_->Saved) {
    const int answer =
        kvx::ShowMessage(QStringLiteral("Varnel"), ws_.LanguageTable[kvx::txt::kAskSaveBeforeOpen],
                         kvx::MsgIcon::Question, kvx::MsgButtons::YesNoCancel);
    if (answer == kvx::IdCancel) return;
    if (answer == kvx::IdYes && Commands.SaveAll) Commands.SaveAll();
  }
  const std::optional<QString> path = dialogs_.ChooseOpenFile(monitor_->FileName);
  if (path) monitor_->Nacti(*path);
}

void TMonitorPageController::MenuSaveMonitoringAsClick() {
  // Saved takes the result of the save, and the status refresh shows the new save state.
  monitor_->Saved = monitor_->UlozJako();
  RequestStatusRefresh();
}

// --- Monitoring mode

void TMonitorPageController::MenuMonitorClick() { mode_->MenuMonitorClick(); }

void TMonitorPageController::BlinkTimerTimer() {
  // The mode advances the blink first, then only the rows of blinking messages are repainted in
  // their new phase.
  mode_->BlinkTimerTimer();
  if (!widgets_.MessagesPanel->isHidden()) {
    widgets_.MessageGrid->SetColWidth(TMonitor::kTickColumn, kTickColumnWidth);
    // Only the rows of blinking messages change colour.
    const TGridRows& rows = widgets_.MessageGrid->Rows();
    for (int r = 1; r < widgets_.MessageGrid->RowCount(); ++r) {
      const int index = monitor_->MessageIndexAt(rows, r);
      if (index >= 0 && monitor_->Messages[index].Blink) widgets_.MessageGrid->UpdateRow(r);
    }
  }
  if (PickWindowShown()) addForm_->BlinkLabel();
}

void TMonitorPageController::ShowMessageGrid(const TGridRows& rows) {
  widgets_.MessageGrid->SetRows(rows);
  widgets_.MessageGrid->SetColWidth(TMonitor::kTickColumn, kTickColumnWidth);
  // Each row gets the height of its message's own font size; rows without a message keep theirs.
  for (int r = 1; r < widgets_.MessageGrid->RowCount(); ++r) {
    const int index = monitor_->MessageIndexAt(rows, r);
    if (index >= 0)
      widgets_.MessageGrid->SetRowHeight(r, MessageRowHeight(monitor_->Messages[index].FontSize));
  }
}

QFont TMonitorPageController::MessageRowFont(int fontSize) const {
  QFont font(ws_.Settings.MonitorFont);
  // Sizes of 0 or below become 1 point, so the font always gets a valid size.
  font.setPointSize(std::max(1, fontSize));
  return font;
}

int TMonitorPageController::MessageRowHeight(int fontSize) const {
  // The font size and 12 pixels, but never lower than the text, which a high resolution or a large
  // size makes taller than that.
  const int text = QFontMetrics(MessageRowFont(fontSize), widgets_.MessageGrid).height();
  // For size 10 that gives 22, unless the text is taller. A 30-pixel text with a margin of 2 gives
  // 34.
  return std::max(fontSize + 12, text + 2 * CellMarginY);
}

bool TMonitorPageController::PaintMessageCell(QPainter& p, const QRect& rect, int col, int row) {
  const QPalette& palette = widgets_.MessageGrid->palette();
  const TGridRows& rows = widgets_.MessageGrid->Rows();
  // The header is drawn without a sort mark, because the message grid is not sorted from its
  // header.
  if (row == 0) {
    kvx::PaintHeaderCell(p, rect, col < rows.Header.size() ? rows.Header[col] : QString(),
                         kvx::CellFont(widgets_.MessageGrid->font()), palette, kvx::TSortGlyph::None,
                         widgets_.MessageGrid->DefaultRowHeight());
    return true;
  }
  const int index = monitor_->MessageIndexAt(rows, row);
  QColor back = palette.color(QPalette::Button);
  QColor text = kvx::WindowTextColour(palette);
  QFont font = kvx::CellFont(widgets_.MessageGrid->font());
  if (index >= 0) {
    const TMonitorData& m = monitor_->Messages[index];
    // The row's colours and size come from its message and the current blink phase; rows without a
    // message keep the button face and the grid's font.
    const TMessageStyle style = MessageStyle(m, monitor_->BlinkPhase);
    back = style.BackColor;
    text = style.TextColor;
    font = MessageRowFont(style.FontSize);
  }
  p.fillRect(rect, back);
  kvx::PaintCellText(p, rect, widgets_.MessageGrid->Cell(col, row), font, text);
  if (col == TMonitor::kTickColumn && index >= 0) {
    // A row cut off at the grid's edge counts at its full height: its own, which the message's size
    // sets, not the list font's.
    const QRect strip = kvx::MessageGridGlyphRect(col, row, rect, widgets_.MessageGrid->RowHeight(row), true);
    QRect box(0, 0, kTickBoxSide, kTickBoxSide);
    box.moveCenter(strip.center());
    p.fillRect(box, Qt::white);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(box.adjusted(0, 0, -1, -1));
    // A ticked message gets a two-stroke check mark inside the white box.
    if (monitor_->Messages[index].Checked) {
      p.setPen(QPen(Qt::black, 2));
      const QPointF a(box.left() + 2.5, box.center().y()), b(box.left() + 4.5, box.bottom() - 2.5),
          c(box.right() - 2.0, box.top() + 2.5);
      p.drawLine(a, b);
      p.drawLine(b, c);
    }
  }
  return true;
}

void TMonitorPageController::MessageGridMouseDown(int col, int row) {
  if (col != TMonitor::kTickColumn) return;
  // A header press comes in as row 0 and only repaints. With the all box ticked, unticking it
  // fires toggled, which unticks every row before the pressed row's tick is toggled.
  if (row >= 1) {
    if (widgets_.MessageClearBox1->isChecked()) widgets_.MessageClearBox1->setChecked(false);
    monitor_->ToggleChecked(widgets_.MessageGrid->Rows(), row);
  }
  widgets_.MessageGrid->UpdateCells();
}

void TMonitorPageController::MessageClearBox1Click(bool checked) {
  monitor_->SelectAll(widgets_.MessageGrid->Rows(), checked);
  widgets_.MessageGrid->UpdateCells();
}

void TMonitorPageController::MessageClearButtonClick() {
  monitor_->Deactive(widgets_.MessageGrid->Rows());
  // Unticking the box fires toggled, so the remaining rows are unticked too.
  widgets_.MessageClearBox1->setChecked(false);
}

void TMonitorPageController::MonitorEndButtonClick() {
  // setChecked fires toggled only if the box was unticked; the direct call ticks every row in
  // either case. The mode then ends, and unticking the box afterwards unticks every row through
  // toggled.
  widgets_.MessageClearBox1->setChecked(true);
  MessageClearBox1Click(true);
  mode_->MonitorEndButtonClick();
  widgets_.MessageClearBox1->setChecked(false);
}

// --- What the monitor and the mode need

void TMonitorPageController::RequestStatusRefresh() { ws_.Changed(); }

const TRecords* TMonitorPageController::OpenRecords() const {
  // Without an open data file the monitor gets no records.
  return ws_.DataFile.DataFileOpen ? &ws_.Records : nullptr;
}

bool TMonitorPageController::LoggedIn() const { return ws_.Link.LoggedIn; }

void TMonitorPageController::Login() {
  if (Commands.Login) Commands.Login();
}

bool TMonitorPageController::Online() const { return ws_.Link.Online; }

void TMonitorPageController::StartOnline() {
  // Online is started only when it is not already running and a handler is set; StopOnline is
  // guarded the same way.
  if (!ws_.Link.Online && Commands.Online) Commands.Online();
}

void TMonitorPageController::StopOnline() {
  if (ws_.Link.Online && Commands.StopOnline) Commands.StopOnline();
}

void TMonitorPageController::ShowMessagesPanel(bool shown) {
  widgets_.MessagesPanel->setVisible(shown);
  // Hiding the panel keeps the timer while the pick window is shown, since that window's label
  // blinks too.
  if (shown)
    widgets_.BlinkTimer->start();
  else if (!PickWindowShown())
    widgets_.BlinkTimer->stop();
  calls_.MonitoringModeChanged(shown);
  widgets_.MessageGrid->SetColWidth(TMonitor::kTickColumn, kTickColumnWidth);
  ws_.Changed();
}

// The monitor reads the current time through this call.
QDateTime TMonitorPageController::Now() const { return QDateTime::currentDateTime(); }
