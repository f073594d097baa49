#include "platform/forms/Grid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <utility>

// The header row: reports presses and clean clicks, and paints through the
// grid's drawing hook.
class TGridHeader : public QHeaderView {
 public:
  TGridHeader(TGrid* grid, QWidget* view) : QHeaderView(Qt::Horizontal, view), grid_(grid) {
    connect(this, &QHeaderView::sectionResized, this, [this] { dirty_ = true; });
    connect(this, &QHeaderView::sectionMoved, this, [this] { dirty_ = true; });
  }

  // The height is the header row's. The width is read by no layout: the
  // sections' length stands for it, where Qt would measure every caption
  // anew after each change of the columns.
  QSize sizeHint() const override { return {length(), grid_->RowHeight(0)}; }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logical) const override {
    if (const auto& draw = grid_->DrawCell()) {
      TGridDrawState state;
      state.Fixed = true;
      if (draw(*painter, rect, logical, 0, state)) return;
    }
    QHeaderView::paintSection(painter, rect, logical);
  }

  void mousePressEvent(QMouseEvent* event) override {
    const QPoint pos = event->position().toPoint();
    pressCol_ = logicalIndexAt(pos.x());
    pressButton_ = event->button();
    onHandle_ = OnHandle(pos.x());
    dirty_ = false;
    QHeaderView::mousePressEvent(event);
    grid_->HeaderMousePress(pressCol_, pos.y(), event->button());
  }

  void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

  void mouseReleaseEvent(QMouseEvent* event) override {
    QHeaderView::mouseReleaseEvent(event);
    if (event->button() != pressButton_) return;
    pressButton_ = Qt::NoButton;
    const int col = logicalIndexAt(event->position().toPoint().x());
    if (!dirty_ && !onHandle_ && col == pressCol_) emit grid_->HeaderClicked(col, event->button());
  }

 private:
  // Whether x lies on the grip between two columns, where a press starts a resize.
  bool OnHandle(int x) const {
    const int col = logicalIndexAt(x);
    if (col < 0 || sectionResizeMode(col) != Interactive) return false;
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int left = sectionViewportPosition(col);
    return (x < left + grip && visualIndex(col) > 0) || x > left + sectionSize(col) - grip;
  }

  TGrid* grid_;
  int pressCol_ = -1;
  Qt::MouseButton pressButton_ = Qt::NoButton;
  bool onHandle_ = false;
  bool dirty_ = false;
};

namespace {

class TGridDelegate : public QStyledItemDelegate {
 public:
  explicit TGridDelegate(TGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (const auto& draw = grid_->DrawCell()) {
      TGridDrawState state;
      state.Selected = option.state.testFlag(QStyle::State_Selected);
      state.Focused = index == grid_->View().currentIndex() && grid_->View().hasFocus();
      painter->save();
      const bool done = draw(*painter, option.rect, index.column(), index.row() + 1, state);
      painter->restore();
      if (done) return;
    }
    QStyledItemDelegate::paint(painter, option, index);
  }

 private:
  TGrid* grid_;
};

}  // namespace

// The table view of a grid: its presses go to the grid.
class TGridView : public QTableView {
 public:
  explicit TGridView(TGrid* grid) : QTableView(grid), grid_(grid) {}

  void UpdateGeometries() { updateGeometries(); }
  void PressAsAView(QMouseEvent* event) { QTableView::mousePressEvent(event); }

 protected:
  void mousePressEvent(QMouseEvent* event) override { grid_->ViewMousePress(event); }
  void mouseDoubleClickEvent(QMouseEvent* event) override { grid_->ViewDoubleClick(event); }

 private:
  TGrid* grid_;
};

TGrid::TGrid(QWidget* parent) : QWidget(parent), model_(new TGridModel(this)) {
  // As the view does: it takes the room it is given, and the Tab key stops at it.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setFocusPolicy(Qt::StrongFocus);
  rowHeight_ = DefaultRowHeight();
}

TGrid::~TGrid() {
  // The view asks the grid for its header's height while it goes: before the grid is gone.
  delete view_;
}

QItemSelectionModel& TGrid::Selected() {
  if (!selection_) {
    selection_ = new QItemSelectionModel(model_, this);
    connect(selection_, &QItemSelectionModel::currentChanged, this, &TGrid::SelectionChanged);
    connect(selection_, &QItemSelectionModel::selectionChanged, this, &TGrid::SelectionChanged);
    if (const std::optional<TWaitingSelection> sel = std::exchange(waiting_, std::nullopt)) {
      // Reported when it was set.
      const QSignalBlocker block(selection_);
      selection_->setCurrentIndex(model_->index(sel->Current, sel->Col), QItemSelectionModel::NoUpdate);
      selection_->select(QItemSelection(model_->index(sel->Top, 0), model_->index(sel->Bottom, 0)),
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
  }
  return *selection_;
}

void TGrid::SettleSelection() {
  if (waiting_) Selected();
}

QModelIndex TGrid::CurrentIndex() const {
  if (selection_) return selection_->currentIndex();
  return waiting_ ? model_->index(waiting_->Current, waiting_->Col) : QModelIndex();
}

TGridModel& TGrid::Model() {
  SettleSelection();
  return *model_;
}

void TGrid::InsertRow(int row, QStringList cells, int kind) {
  SettleSelection();
  model_->InsertRow(row - 1, std::move(cells), kind);
}

void TGrid::RemoveRow(int row) {
  SettleSelection();
  model_->RemoveRow(row - 1);
}

void TGrid::SetUpView() {
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setMinimumSectionSize(0);
  view_->verticalHeader()->setDefaultSectionSize(rowHeight_);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(rangeSelect_ ? QAbstractItemView::ContiguousSelection
                                       : QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setWordWrap(false);
  view_->setCornerButtonEnabled(false);
  view_->setTabKeyNavigation(false);
  if (emptyAreaRole_) view_->viewport()->setBackgroundRole(*emptyAreaRole_);
}

void TGrid::Build() {
  if (Built()) return;
  view_ = new TGridView(this);
  view_->setGeometry(rect());
  // Keyboard focus comes to the view in the grid's place among its neighbours.
  QWidget::setTabOrder(this, view_);
  setFocusProxy(view_);
  SetUpView();
  header_ = new TGridHeader(this, view_);
  header_->setSectionResizeMode(QHeaderView::Interactive);
  header_->setMinimumSectionSize(0);
  header_->setDefaultSectionSize(kDefaultColWidth);
  header_->setHighlightSections(false);
  header_->setSectionsClickable(false);
  header_->setSectionsMovable(movable_);
  // The sections the model brings are sized from the kept widths below.
  restoring_ = true;
  view_->setHorizontalHeader(header_);
  view_->setModel(model_);
  QItemSelectionModel* made = view_->selectionModel();
  view_->setSelectionModel(&Selected());
  if (made != selection_) delete made;
  restoring_ = false;
  view_->setItemDelegate(new TGridDelegate(this));
  connect(header_, &QHeaderView::sectionResized, this, [this](int col, int, int size) {
    if (restoring_ || col < 0) return;
    fits_.erase(col);
    unmeasured_.erase(col);
    if (col >= static_cast<int>(widths_.size()))
      widths_.resize(static_cast<size_t>(col) + 1, kDefaultColWidth);
    widths_[static_cast<size_t>(col)] = size;
  });
  connect(header_, &QHeaderView::sectionMoved, this, &TGrid::OnSectionMoved);
  ApplyHeights();
  ApplyWidths();
  view_->show();
  view_->UpdateGeometries();
  if (CurrentIndex().isValid()) view_->scrollTo(CurrentIndex());
}

QTableView& TGrid::View() {
  Build();
  return *view_;
}

void TGrid::showEvent(QShowEvent* event) {
  Build();
  QWidget::showEvent(event);
}

void TGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (view_) view_->setGeometry(rect());
}

void TGrid::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A style sheet sets the font when it polishes the grid, at its first show at the latest.
  if (event->type() == QEvent::FontChange) FollowFont();
}

QSize TGrid::sizeHint() const {
  if (view_) return view_->sizeHint();
  // What a scroll area asks for whatever it holds.
  return {256, 192};
}

int TGrid::FrameWidth() const {
  if (view_) return view_->frameWidth();
  QStyleOptionFrame frame;
  frame.initFrom(this);
  frame.frameShape = QFrame::StyledPanel;
  frame.state |= QStyle::State_Sunken;
  frame.lineWidth = 1;
  frame.midLineWidth = 0;
  return style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, this);
}

QSize TGrid::minimumSizeHint() const {
  if (view_) return view_->minimumSizeHint();
  // A scroll area's least size: both scroll bars at their least lengths, side by side, in the frame.
  const auto bar = [this](Qt::Orientation orientation) {
    QStyleOptionSlider opt;
    opt.initFrom(this);
    opt.orientation = orientation;
    if (orientation == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
    opt.subControls = QStyle::SC_All;
    opt.activeSubControls = QStyle::SC_None;
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, &opt, this);
    const int slider = style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, &opt, this);
    const QSize size = orientation == Qt::Horizontal ? QSize(2 * extent + slider, extent)
                                                     : QSize(extent, 2 * extent + slider);
    return style()->sizeFromContents(QStyle::CT_ScrollBar, &opt, size, this);
  };
  const QSize across = bar(Qt::Horizontal);
  const QSize down = bar(Qt::Vertical);
  int extra = 2 * FrameWidth();
  QStyleOption opt;
  opt.initFrom(this);
  if (style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, &opt, this))
    extra += style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, &opt, this);
  return {across.width() + down.width() + extra, down.height() + across.height() + extra};
}

void TGrid::SetRows(TGridRows rows) {
  const TGridSelection sel = Selection();
  const int current = Row();
  const int col = std::max(CurrentIndex().column(), 0);
  const int vScroll = view_ ? view_->verticalScrollBar()->value() : 0;
  const int hScroll = view_ ? view_->horizontalScrollBar()->value() : 0;
  restoring_ = true;  // the reset sets every width back, and the selection
  model_->SetRows(std::move(rows));
  waiting_.reset();
  restoring_ = false;
  ApplyWidths();
  FitColumns();
  ApplyHeights();
  const int last = RowCount() - 1;
  if (last >= 1 && ColCount() > 0) {
    const int top = std::min(sel.Top, last);
    const int bottom = std::min(sel.Bottom, last);
    const QModelIndex cur =
        model_->index(std::clamp(current, top, bottom) - 1, std::min(col, ColCount() - 1));
    if (!selection_) {
      // As a selection model just made reports it: a current row, then a selection.
      waiting_ = TWaitingSelection{cur.row(), cur.column(), top - 1, bottom - 1};
      emit SelectionChanged();
      emit SelectionChanged();
    } else {
      selection_->setCurrentIndex(cur, QItemSelectionModel::NoUpdate);
      selection_->select(QItemSelection(model_->index(top - 1, 0), model_->index(bottom - 1, 0)),
                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
  }
  if (!Built()) return;
  view_->verticalScrollBar()->setValue(vScroll);
  view_->horizontalScrollBar()->setValue(hScroll);
}

void TGrid::SetColCount(int count) {
  SettleSelection();
  restoring_ = true;
  model_->SetColCount(count);
  restoring_ = false;
  ApplyWidths();
}

int TGrid::ColWidth(int col) const {
  if (unmeasured_.count(col)) MeasureFits();
  return col >= 0 && col < static_cast<int>(widths_.size()) ? widths_[static_cast<size_t>(col)]
                                                            : kDefaultColWidth;
}

void TGrid::SetColWidth(int col, int width, int minimum) {
  if (col < 0) return;
  unmeasured_.erase(col);
  if (width == kvx::kFitColumnWidth) {
    fits_[col] = std::max(minimum, 0);
    ResizeColumn(col, minimum);
    FitColumns();
    return;
  }
  fits_.erase(col);
  ResizeColumn(col, width);
}

void TGrid::ResizeColumn(int col, int width) {
  if (col >= static_cast<int>(widths_.size())) widths_.resize(static_cast<size_t>(col) + 1, kDefaultColWidth);
  widths_[static_cast<size_t>(col)] = std::max(width, 0);
  if (!Built() || col >= ColCount()) return;
  // Not the user's resize, which would end a fit still to come.
  const bool restoring = std::exchange(restoring_, true);
  header_->resizeSection(col, widths_[static_cast<size_t>(col)]);
  restoring_ = restoring;
}

int TGrid::FitWidth(int minimum, const QFont& font, const QString& header, const QString& sample) const {
  return std::max(fit_ ? fit_(font, header, sample) : 0, minimum);
}

int TGrid::FittedWidth(int col, const QString& header, const QString& sample) const {
  const auto fit = fits_.find(col);
  if (fit == fits_.end()) return ColWidth(col);
  ensurePolished();
  return FitWidth(fit->second, font(), header, sample);
}

void TGrid::FitColumns() {
  if (fits_.empty()) return;
  // The fit measures in the grid's font, which a style sheet sets when it polishes the grid.
  ensurePolished();
  const TGridRows& rows = Rows();
  for (auto it = fits_.begin(); it != fits_.end();) {
    const int col = it->first;
    if (col >= rows.Header.size()) {
      ++it;
      continue;
    }
    unmeasured_[col] = {it->second, font(), rows.Header[col], rows.Samples.value(col)};
    it = fits_.erase(it);
  }
  // A grid not shown yet measures the texts when a width is wanted, at the latest when it shows.
  if (Built())
    for (int col : MeasureFits()) ResizeColumn(col, widths_[static_cast<size_t>(col)]);
}

std::vector<int> TGrid::MeasureFits() const {
  std::vector<int> measured;
  for (const auto& [col, fit] : std::exchange(unmeasured_, {})) {
    if (col >= static_cast<int>(widths_.size()))
      widths_.resize(static_cast<size_t>(col) + 1, kDefaultColWidth);
    widths_[static_cast<size_t>(col)] = std::max(FitWidth(fit.Minimum, fit.Font, fit.Header, fit.Sample), 0);
    measured.push_back(col);
  }
  return measured;
}

int TGrid::DefaultRowHeight() const {
  return std::max(leastRowHeight_, TextRowHeight(fontMetrics().height()));
}

void TGrid::SetDefaultRowHeight(int height) {
  leastRowHeight_ = std::max(height, 0);
  headerHeight_.reset();
  ApplyHeights();
}

int TGrid::RowHeight(int row) const {
  if (row == 0) return headerHeight_.value_or(DefaultRowHeight());
  // Until the view is made every data row has the default height; SetRowHeight makes it.
  if (row < 1 || row >= RowCount() || !Built()) return DefaultRowHeight();
  return view_->verticalHeader()->sectionSize(row - 1);
}

void TGrid::SetRowHeight(int row, int height) {
  height = std::max(height, 0);
  if (row == 0) {
    headerHeight_ = height;
    HeaderHeightChanged();
  } else if (row >= 1 && row < RowCount()) {
    Build();
    view_->verticalHeader()->resizeSection(row - 1, height);
  }
}

void TGrid::UpdateRow(int row) {
  if (row < 1 || row >= RowCount() || !Built()) return;
  QWidget* cells = view_->viewport();
  cells->update(QRect(0, view_->rowViewportPosition(row - 1), cells->width(), view_->rowHeight(row - 1)));
}

void TGrid::UpdateCells() {
  if (Built()) view_->viewport()->update();
}

int TGrid::Row() const {
  const QModelIndex cur = CurrentIndex();
  return cur.isValid() ? cur.row() + 1 : 1;
}

void TGrid::SetRow(int row) {
  if (row < 1 || row >= RowCount() || ColCount() == 0) return;
  const QModelIndex index = model_->index(row - 1, std::clamp(CurrentIndex().column(), 0, ColCount() - 1));
  Selected().setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (Built()) view_->scrollTo(index);
}

TGridSelection TGrid::Selection() const {
  if (waiting_) return {waiting_->Top + 1, waiting_->Bottom + 1};
  const QItemSelection ranges = selection_ ? selection_->selection() : QItemSelection();
  if (ranges.isEmpty()) return {Row(), Row()};
  TGridSelection sel{RowCount(), 0};
  for (const QItemSelectionRange& r : ranges) {
    sel.Top = std::min(sel.Top, r.top() + 1);
    sel.Bottom = std::max(sel.Bottom, r.bottom() + 1);
  }
  return sel;
}

void TGrid::SetSelection(int top, int bottom) {
  const int last = RowCount() - 1;
  if (last < 1 || ColCount() == 0) return;
  if (top > bottom) std::swap(top, bottom);
  top = std::clamp(top, 1, last);
  bottom = rangeSelect_ ? std::clamp(bottom, 1, last) : top;
  const QModelIndex cur = model_->index(top - 1, std::clamp(CurrentIndex().column(), 0, ColCount() - 1));
  Selected().setCurrentIndex(cur, QItemSelectionModel::NoUpdate);
  Selected().select(QItemSelection(model_->index(top - 1, 0), model_->index(bottom - 1, 0)),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (Built()) view_->scrollTo(cur);
}

void TGrid::SetRangeSelect(bool on) {
  rangeSelect_ = on;
  if (Built())
    view_->setSelectionMode(on ? QAbstractItemView::ContiguousSelection : QAbstractItemView::SingleSelection);
  if (!on) SetRow(Row());
}

void TGrid::SetColumnsMovable(bool movable) {
  movable_ = movable;
  if (Built()) header_->setSectionsMovable(movable);
}

void TGrid::MoveColumn(int from, int to) {
  const int count = ColCount();
  if (from == to || from < 0 || to < 0 || from >= count || to >= count) return;
  // A width still to measure moves as the measured one would.
  MeasureFits();
  SettleSelection();
  if (static_cast<int>(widths_.size()) < count) widths_.resize(static_cast<size_t>(count), kDefaultColWidth);
  const int width = widths_[static_cast<size_t>(from)];
  widths_.erase(widths_.begin() + from);
  widths_.insert(widths_.begin() + to, width);
  model_->MoveColumn(from, to);
  ApplyWidths();
  emit ColumnMoved(from, to);
}

void TGrid::SetDrawCell(TGridDrawCell draw) {
  draw_ = std::move(draw);
  if (!Built()) return;
  view_->viewport()->update();
  header_->viewport()->update();
}

void TGrid::SetEmptyAreaRole(QPalette::ColorRole role) {
  emptyAreaRole_ = role;
  if (Built()) view_->viewport()->setBackgroundRole(role);
}

void TGrid::ViewMousePress(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  lastMouseY_ = pos.y() + HeaderHeight();
  // A press outside the rows or with another button keeps the selection.
  if (event->button() == Qt::LeftButton && view_->indexAt(pos).isValid()) {
    view_->PressAsAView(event);
  } else {
    view_->setFocus(Qt::MouseFocusReason);
    event->accept();
  }
  const int row = view_->rowAt(pos.y());
  emit CellPressed(view_->columnAt(pos.x()), row < 0 ? -1 : row + 1, event->button());
}

// The second press of a double click is a press too, then the double click.
void TGrid::ViewDoubleClick(QMouseEvent* event) {
  ViewMousePress(event);
  if (lastMouseY_ > RowHeight(0)) emit DataDoubleClicked();
}

void TGrid::HeaderMousePress(int col, int y, Qt::MouseButton button) {
  lastMouseY_ = y;
  emit HeaderPressed(col, button);
}

void TGrid::OnSectionMoved(int, int from, int to) {
  if (restoring_) return;
  // The header's order always equals the model's: undo the header's own move
  // and move the texts and widths instead.
  restoring_ = true;
  {
    const QSignalBlocker block(header_);
    header_->moveSection(to, from);
  }
  restoring_ = false;
  MoveColumn(from, to);
}

void TGrid::ApplyWidths() {
  if (!Built()) return;
  MeasureFits();
  restoring_ = true;
  for (int col = 0; col < ColCount(); ++col) header_->resizeSection(col, ColWidth(col));
  restoring_ = false;
}

void TGrid::ApplyHeights() {
  rowHeight_ = DefaultRowHeight();
  if (!Built()) return;
  QHeaderView* rows = view_->verticalHeader();
  rows->setDefaultSectionSize(rowHeight_);
  for (int row = 0; row < model_->rowCount(); ++row) {
    if (rows->sectionSize(row) != rowHeight_) rows->resizeSection(row, rowHeight_);
  }
  HeaderHeightChanged();
}

void TGrid::FollowFont() {
  const int before = rowHeight_;
  const int height = DefaultRowHeight();
  if (height == before) return;
  rowHeight_ = height;
  if (Built()) {
    // A new default height resizes every row: a row with a height of its own gets it back.
    QHeaderView* rows = view_->verticalHeader();
    std::vector<std::pair<int, int>> own;
    for (int row = 0; row < model_->rowCount(); ++row) {
      if (rows->sectionSize(row) != before) own.emplace_back(row, rows->sectionSize(row));
    }
    rows->setDefaultSectionSize(height);
    for (const auto& [row, size] : own) rows->resizeSection(row, size);
  }
  HeaderHeightChanged();
}

void TGrid::HeaderHeightChanged() {
  if (!Built()) return;
  header_->updateGeometry();
  view_->UpdateGeometries();
}

int TGrid::HeaderHeight() const {
  if (header_->isHidden()) return 0;
  return view_->viewport()->geometry().top() - header_->geometry().top();
}
