#include "app/forms/MonitorPageController.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QFileInfo>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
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
#include "platform/StorableText.h"
#include "platform/Texts.h"
#include "platform/forms/Grid.h"
#include "platform/forms/PageControl.h"
#include "receiver/Workspace.h"
#include "ui_MainForm.h"

namespace {

constexpr int kTickBoxSide = 11;

}  // namespace

TMonitorPageController::TMonitorPageController(QMainWindow& window, TWorkspace& workspace,
                                               const TMainControls& controls)
    : QObject(&window),
      window_(window),
      ui_(*controls.Layout),
      controls_(controls),
      ws_(workspace),
      windows_(&window, [this] { return ws_.Settings.MonitorFont; }),
      dialogs_(&window) {
  monitor_ = std::make_unique<TMonitor>(ws_.LanguageTable, windows_, sound_, *this, *this, dialogs_);
  mode_ = std::make_unique<TMonitoringMode>(*monitor_, *this);
  windows_.OnMessageGrid = [this](const TGridRows& rows) { ShowMessageGrid(rows); };
  dialogs_.UserCaptions = [this] { return UserNames(); };

  pages_ = ui_.PageControl;
  monitorGrid_ = ui_.MonitorGrid;
  activeGrid_ = ui_.ActiveGrid;
  deactiveGrid_ = ui_.DeactiveGrid;
  messageGrid_ = ui_.MessageGrid;
  activeGroup_ = ui_.ActiveGroup;
  deactiveGroup_ = ui_.DeactiveGroup;
  messagesPanel_ = ui_.MessagesPanel;
  selectAll_ = ui_.MessageClearBox1;
  blinkTimer_ = controls.BlinkTimer;
  BuildSplitter();

  activeGrid_->SetRangeSelect(false);
  deactiveGrid_->SetRangeSelect(false);
  activeGrid_->SetDrawCell(kvx::ListGridDrawCell(*activeGrid_));
  deactiveGrid_->SetDrawCell(kvx::ListGridDrawCell(*deactiveGrid_));
  const TGridDrawCell list = kvx::ListGridDrawCell(*monitorGrid_, [this] {
    return kvx::TGridSort{ws_.Settings.MonitorSortCol, ws_.Settings.MonitorSortUp};
  });
  monitorGrid_->SetDrawCell([this, list](QPainter& p, const QRect& rect, int col, int row, TGridDrawState s) {
    return PaintMonitorCell(p, rect, col, row, s.Selected) || list(p, rect, col, row, s);
  });
  messageGrid_->SetDrawCell([this](QPainter& p, const QRect& rect, int col, int row, TGridDrawState) {
    return PaintMessageCell(p, rect, col, row);
  });
  messageGrid_->SetColWidth(TMonitor::kTickColumn, kTickColumnWidth);
  // The grid's own background, where no row is, is the button face.
  messageGrid_->viewport()->setBackgroundRole(QPalette::Button);

  connect(monitorGrid_, &TGrid::SelectionChanged, this, &TMonitorPageController::RefreshEventGrids);
  connect(monitorGrid_, &TGrid::HeaderPressed, this,
          [this](int col, Qt::MouseButton) { MonitorGridHeaderPressed(col); });
  connect(monitorGrid_, &TGrid::DataDoubleClicked, this, &TMonitorPageController::EditMessages);
  connect(activeGrid_, &TGrid::DataDoubleClicked, this, &TMonitorPageController::EditActiveButtonClick);
  connect(deactiveGrid_, &TGrid::DataDoubleClicked, this, &TMonitorPageController::EditDeactiveButtonClick);
  const std::pair<QPushButton*, void (TMonitorPageController::*)()> buttons[] = {
      {ui_.AddActiveButton, &TMonitorPageController::AddActiveButtonClick},
      {ui_.AddDeactiveButton, &TMonitorPageController::AddDeactiveButtonClick},
      {ui_.EditActiveButton, &TMonitorPageController::EditActiveButtonClick},
      {ui_.EditDeactiveButton, &TMonitorPageController::EditDeactiveButtonClick},
      {ui_.RemoveActiveButton, &TMonitorPageController::RemoveActiveButtonClick},
      {ui_.RemoveDeactiveButton, &TMonitorPageController::RemoveDeactiveButtonClick},
      {ui_.MessageClearButton, &TMonitorPageController::MessageClearButtonClick},
      {ui_.MonitorEndButton, &TMonitorPageController::MonitorEndButtonClick},
  };
  for (const auto& [button, handler] : buttons) connect(button, &QPushButton::clicked, this, handler);
  // The Monitor command stays hidden, so its shortcut is the window's.
  auto* shortcut = new QShortcut(ui_.MenuMonitor->shortcut(), &window_);
  shortcut->setObjectName(QStringLiteral("MonitorShortcut"));
  // A hidden action reports itself disabled; trigger() still honours an explicit disabling.
  connect(shortcut, &QShortcut::activated, this, [this] {
    if (!mode_->Running()) ui_.MenuMonitor->trigger();
  });
  connect(blinkTimer_, &QTimer::timeout, this, &TMonitorPageController::BlinkTimerTimer);
  connect(messageGrid_, &TGrid::CellPressed, this,
          [this](int col, int row, Qt::MouseButton) { MessageGridMouseDown(col, row); });
  connect(messageGrid_, &TGrid::HeaderPressed, this,
          [this](int col, Qt::MouseButton) { MessageGridMouseDown(col, 0); });
  connect(selectAll_, &QCheckBox::toggled, this, &TMonitorPageController::MessageClearBox1Click);
  // A double click picks the rows while the pick window is shown.
  for (TGrid* view : {ui_.MemGrid, ui_.UserGrid, ui_.HistoryGrid}) {
    connect(view, &TGrid::DataDoubleClicked, this, [this] {
      if (PickWindowShown()) addForm_->OKButtonClick();
    });
  }
}

TMonitorPageController::~TMonitorPageController() { windows_.CloseAll(); }

void TMonitorPageController::SetDialogs(TLazyWindow<TMonitorEditForm>* messageForm,
                                        TLazyWindow<TMonitorEventEditForm>* eventForm,
                                        TMonitorAddForm* addForm) {
  dialogs_.MessageForm = messageForm;
  if (messageForm)
    messageForm->WhenMade([this](TMonitorEditForm& form) {
      form.PlayFile = [this](const QString& path) { sound_.PlayWave(path); };
    });
  dialogs_.EventForm = eventForm;
  addForm_ = addForm;
  if (addForm_) {
    connect(addForm_, &TMonitorAddForm::Picked, this, &TMonitorPageController::PickRows);
    connect(addForm_, &TMonitorAddForm::Closed, this, [this] {
      if (!mode_->Running()) blinkTimer_->stop();
      pages_->SetActivePageIndex(kvx::kMonitorPage);
    });
  }
}

void TMonitorPageController::BuildSplitter() {
  QWidget* page = ui_.MonitorPage;
  splitter_ = new QSplitter(Qt::Vertical, page);
  splitter_->setObjectName(QStringLiteral("MonitorSplitter"));
  splitter_->setChildrenCollapsible(false);
  const std::pair<QWidget*, int> areas[] = {{monitorGrid_, kMonitorGridMinHeight},
                                            {activeGroup_, kGroupMinHeight},
                                            {deactiveGroup_, kGroupMinHeight}};
  for (const auto& [area, minimum] : areas) {
    page->layout()->removeWidget(area);
    area->setMinimumHeight(minimum);
    area->setMaximumHeight(QWIDGETSIZE_MAX);
    splitter_->addWidget(area);
  }
  // A taller window gives its height to the message list.
  splitter_->setStretchFactor(0, 1);
  splitter_->setStretchFactor(1, 0);
  splitter_->setStretchFactor(2, 0);
  page->layout()->addWidget(splitter_);
  splitter_->installEventFilter(this);
}

bool TMonitorPageController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == splitter_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
    ApplyPanelHeights();
  return QObject::eventFilter(watched, event);
}

void TMonitorPageController::SetPanelHeights(int active, int deactive) {
  pendingHeights_ = {std::max(active, kGroupMinHeight), std::max(deactive, kGroupMinHeight)};
  ApplyPanelHeights();
}

void TMonitorPageController::ApplyPanelHeights() {
  // The stored heights wait until the page has its size.
  if (!pendingHeights_ || !splitter_->isVisible()) return;
  const QList<int> sizes = splitter_->sizes();
  int total = 0;
  for (int s : sizes) total += s;
  const auto [active, deactive] = *pendingHeights_;
  pendingHeights_.reset();
  splitter_->setSizes({std::max(kMonitorGridMinHeight, total - active - deactive), active, deactive});
}

std::pair<int, int> TMonitorPageController::PanelHeights() const {
  if (pendingHeights_) return *pendingHeights_;
  const QList<int> sizes = splitter_->sizes();
  return {sizes.value(1), sizes.value(2)};
}

// --- Start-up

void TMonitorPageController::InitMonitor() {
  dialogs_.AppDir = ws_.AppDir;
  windows_.AppDir = ws_.AppDir;
  sound_.Start(ws_.AppDir, ws_.Settings.SoundCard, ws_.Settings.SoundSpeaker);
  monitor_->FileName = ws_.Settings.LastMonitorFile;
  monitor_->Init();
}

bool TMonitorPageController::OpenMonitorFile(const QString& path) {
  if (!QFileInfo(path).isFile()) {
    monitor_->FileName = path;
    return false;
  }
  return monitor_->Nacti(path);
}

// --- The page

int TMonitorPageController::SelectedMessageNumber() const {
  return monitorGrid_->Rows().Position(monitorGrid_->Row() - 1);
}

std::array<QString, 5> TMonitorPageController::UserNames() const { return ws_.Settings.UserColumnNames; }

std::array<bool, 5> TMonitorPageController::UserVisible() const {
  return ws_.Layout() == TViewLayout::Multi ? ws_.Settings.UserColumnVisibleMulti
                                            : ws_.Settings.UserColumnVisibleSingle;
}

void TMonitorPageController::RefreshMonitorGrid() {
  const int number = SelectedMessageNumber();
  const TGridRows rows =
      monitor_->MonitorGridRefresh(ws_.Settings.MonitorSortCol, ws_.Settings.MonitorSortUp);
  {
    const QSignalBlocker block(monitorGrid_);
    monitorGrid_->SetRows(rows);
    const int row = TMonitor::RowOfNumber(rows, number > 0 ? number : 1);
    if (row > 0) monitorGrid_->SetRow(row);
  }
  RefreshEventGrids();
}

void TMonitorPageController::RefreshEventGrids() {
  const int number = SelectedMessageNumber();
  activeGrid_->SetRows(monitor_->ActiveGridRefresh(number, UserNames(), UserVisible()));
  deactiveGrid_->SetRows(monitor_->DeactiveGridRefresh(number, UserNames(), UserVisible()));
}

void TMonitorPageController::MonitorGridHeaderPressed(int col) {
  if (col < 0) return;
  TAppSettings& s = ws_.Settings;
  const TSortPair sort = ClickSort({s.MonitorSortCol, s.MonitorSortUp}, col);
  s.MonitorSortCol = sort.Column;
  s.MonitorSortUp = sort.Up;
  RefreshMonitorGrid();
}

bool TMonitorPageController::PaintMonitorCell(QPainter& p, const QRect& rect, int col, int row,
                                              bool selected) {
  if (row < 1 || col != TMonitor::kColourColumn) return false;
  p.fillRect(rect, kvx::DataCellBackground(monitorGrid_->palette(), selected));
  const int index = monitor_->MessageIndexAt(monitorGrid_->Rows(), row);
  if (index < 0) return true;
  const QRect swatch = rect.adjusted(3, 3, -3, -3);
  p.fillRect(swatch, SwatchColor(monitor_->Messages[index].ColorType));
  p.setPen(Qt::black);
  p.drawRect(swatch.adjusted(0, 0, -1, -1));
  return true;
}

void TMonitorPageController::EditMessages() {
  const TGridSelection sel = monitorGrid_->Selection();
  monitor_->Edituj(monitorGrid_->Rows(), sel.Top, sel.Bottom);
}

void TMonitorPageController::AddEventButtonClick(bool activation) {
  const QPoint at = QCursor::pos();
  if (!monitor_->ChooseAddTarget(monitorGrid_->Rows(), monitorGrid_->Row(), activation)) return;
  controls_.AddPopupMemory->setEnabled(ws_.LoggedIn);
  controls_.AddPopupUser->setEnabled(ws_.DataFileOpen);
  controls_.AddPopupMenu->popup(at);
}

void TMonitorPageController::EventButtonClick(bool activation, bool remove) {
  const int message = monitor_->MessageIndexAt(monitorGrid_->Rows(), monitorGrid_->Row());
  const TGrid* grid = activation ? activeGrid_ : deactiveGrid_;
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
  if (!addForm_) return;
  pages_->SetActivePageIndex(page);
  addForm_->show();
  addForm_->raise();
  ui_.BtnAdd->setEnabled(false);
  blinkTimer_->start();
}

bool TMonitorPageController::PickWindowShown() const { return addForm_ && addForm_->isVisible(); }

void TMonitorPageController::ClosePickHint() {
  if (PickWindowShown()) addForm_->close();
}

void TMonitorPageController::PickRows() {
  const TGrid* grid = nullptr;
  int codeColumn = -1;
  int buttonsColumn = -1;
  switch (pages_->ActivePageIndex()) {
    case kvx::kMemoryPage:
      grid = ui_.MemGrid;
      codeColumn = kMemorySerialColumn;
      buttonsColumn = kMemoryButtonsColumn;
      break;
    case kvx::kUserPage: {
      grid = ui_.UserGrid;
      const bool multi = ws_.Layout() == TViewLayout::Multi;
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
      grid = ui_.HistoryGrid;
      codeColumn = THistory::kSerialColumn;
      buttonsColumn = THistory::kButtonsColumn;
      break;
    default: return;
  }
  const TGridSelection sel = grid->Selection();
  monitor_->PickEvents(grid->Rows(), sel.Top, sel.Bottom, codeColumn, buttonsColumn);
}

void TMonitorPageController::MenuOpenMonitoringClick() {
  if (monitor_->HasContent && !monitor_->Saved) {
    const int answer =
        kvx::ShowMessage(QStringLiteral("Varnel"), ws_.LanguageTable[kvx::txt::kAskSaveBeforeOpen],
                         kvx::MsgIcon::Question, kvx::MsgButtons::YesNoCancel);
    if (answer == kvx::IdCancel) return;
    if (answer == kvx::IdYes) ui_.MenuSave->trigger();
  }
  const std::optional<QString> path = dialogs_.ChooseOpenFile(monitor_->FileName);
  if (path && kvx::AcceptFileName(ws_.LanguageTable, *path)) monitor_->Nacti(*path);
}

void TMonitorPageController::MenuSaveMonitoringAsClick() {
  monitor_->Saved = monitor_->UlozJako();
  RequestStatusRefresh();
}

// --- Monitoring mode

void TMonitorPageController::MenuMonitorClick() { mode_->MenuMonitorClick(); }

void TMonitorPageController::BlinkTimerTimer() {
  mode_->BlinkTimerTimer();
  if (!messagesPanel_->isHidden()) {
    messageGrid_->SetColWidth(TMonitor::kTickColumn, kTickColumnWidth);
    // Only the rows of blinking messages change colour.
    const TGridRows& rows = messageGrid_->Rows();
    for (int r = 1; r < messageGrid_->RowCount(); ++r) {
      const int index = monitor_->MessageIndexAt(rows, r);
      if (index >= 0 && monitor_->Messages[index].Blink) messageGrid_->UpdateRow(r);
    }
  }
  if (PickWindowShown()) addForm_->BlinkLabel();
}

void TMonitorPageController::ShowMessageGrid(const TGridRows& rows) {
  messageGrid_->SetRows(rows);
  messageGrid_->SetColWidth(TMonitor::kTickColumn, kTickColumnWidth);
  for (int r = 1; r < messageGrid_->RowCount(); ++r) {
    const int index = monitor_->MessageIndexAt(rows, r);
    if (index >= 0) messageGrid_->SetRowHeight(r, monitor_->Messages[index].FontSize + 12);
  }
}

bool TMonitorPageController::PaintMessageCell(QPainter& p, const QRect& rect, int col, int row) {
  const QPalette& palette = messageGrid_->palette();
  const TGridRows& rows = messageGrid_->Rows();
  if (row == 0) {
    kvx::PaintHeaderCell(p, rect, col < rows.Header.size() ? rows.Header[col] : QString(),
                         kvx::CellFont(messageGrid_->font()), palette, kvx::TSortGlyph::None,
                         messageGrid_->DefaultRowHeight());
    return true;
  }
  const int index = monitor_->MessageIndexAt(rows, row);
  QColor back = palette.color(QPalette::Button);
  QColor text = kvx::WindowTextColour(palette);
  QFont font = kvx::CellFont(messageGrid_->font());
  if (index >= 0) {
    const TMonitorData& m = monitor_->Messages[index];
    const TMessageStyle style = MessageStyle(m, monitor_->BlinkPhase);
    back = style.BackColor;
    text = style.TextColor;
    font = QFont(ws_.Settings.MonitorFont);
    font.setPointSize(std::max(1, style.FontSize));
  }
  p.fillRect(rect, back);
  kvx::PaintCellText(p, rect, messageGrid_->Cell(col, row), font, text);
  if (col == TMonitor::kTickColumn && index >= 0) {
    const QRect strip = kvx::MessageGridGlyphRect(col, row, rect, messageGrid_->DefaultRowHeight(), true);
    QRect box(0, 0, kTickBoxSide, kTickBoxSide);
    box.moveCenter(strip.center());
    p.fillRect(box, Qt::white);
    p.setPen(QPen(Qt::black, 1));
    p.drawRect(box.adjusted(0, 0, -1, -1));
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
  if (row >= 1) {
    if (selectAll_->isChecked()) selectAll_->setChecked(false);
    monitor_->ToggleChecked(messageGrid_->Rows(), row);
  }
  messageGrid_->viewport()->update();
}

void TMonitorPageController::MessageClearBox1Click(bool checked) {
  monitor_->SelectAll(messageGrid_->Rows(), checked);
  messageGrid_->viewport()->update();
}

void TMonitorPageController::MessageClearButtonClick() {
  monitor_->Deactive(messageGrid_->Rows());
  selectAll_->setChecked(false);
}

void TMonitorPageController::MonitorEndButtonClick() {
  selectAll_->setChecked(true);
  MessageClearBox1Click(true);
  mode_->MonitorEndButtonClick();
  selectAll_->setChecked(false);
}

// --- What the monitor and the mode need

void TMonitorPageController::RequestStatusRefresh() { ws_.Changed(); }

const TRecords* TMonitorPageController::OpenRecords() const {
  return ws_.DataFileOpen ? &ws_.Records : nullptr;
}

bool TMonitorPageController::LoggedIn() const { return ws_.LoggedIn; }

void TMonitorPageController::Login() { ui_.MenuLogin->trigger(); }

bool TMonitorPageController::Online() const { return ws_.Online; }

void TMonitorPageController::StartOnline() {
  if (!ws_.Online) ui_.MenuOnline->trigger();
}

void TMonitorPageController::StopOnline() {
  if (ws_.Online) ui_.MenuOnline->trigger();
}

void TMonitorPageController::ShowMessagesPanel(bool shown) {
  messagesPanel_->setVisible(shown);
  for (QWidget* w : std::initializer_list<QWidget*>{ui_.PageControl, ui_.PanelOnline, ui_.ToolBar1})
    w->setVisible(!shown);
  if (shown)
    blinkTimer_->start();
  else if (!PickWindowShown())
    blinkTimer_->stop();
  if (MonitoringModeChanged) MonitoringModeChanged(shown);
  messageGrid_->SetColWidth(TMonitor::kTickColumn, kTickColumnWidth);
  ws_.Changed();
}

QDateTime TMonitorPageController::Now() const { return QDateTime::currentDateTime(); }
