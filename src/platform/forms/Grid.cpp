#include "platform/forms/Grid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <utility>

// The header row: reports presses and clean clicks, and paints through the
// grid's drawing hook.
class TGridHeader : public QHeaderView {
 public:
  explicit TGridHeader(TGrid* grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {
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
      state.Focused = index == grid_->currentIndex() && grid_->hasFocus();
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

TGrid::TGrid(QWidget* parent) : QTableView(parent), model_(new TGridModel(this)) {
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(0);
  verticalHeader()->setDefaultSectionSize(DefaultRowHeight());
  setSelectionBehavior(SelectRows);
  setSelectionMode(ContiguousSelection);
  setEditTriggers(NoEditTriggers);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  setTabKeyNavigation(false);
}

QItemSelectionModel& TGrid::Selected() {
  if (!selection_) {
    selection_ = new QItemSelectionModel(model_, this);
    connect(selection_, &QItemSelectionModel::currentChanged, this, &TGrid::SelectionChanged);
    connect(selection_, &QItemSelectionModel::selectionChanged, this, &TGrid::SelectionChanged);
  }
  return *selection_;
}

QModelIndex TGrid::CurrentIndex() const { return selection_ ? selection_->currentIndex() : QModelIndex(); }

void TGrid::Build() {
  if (Built()) return;
  header_ = new TGridHeader(this);
  header_->setSectionResizeMode(QHeaderView::Interactive);
  header_->setMinimumSectionSize(0);
  header_->setDefaultSectionSize(kDefaultColWidth);
  header_->setHighlightSections(false);
  header_->setSectionsClickable(false);
  header_->setSectionsMovable(movable_);
  // The sections the model brings are sized from the kept widths below.
  restoring_ = true;
  setHorizontalHeader(header_);
  setModel(model_);
  QItemSelectionModel* made = selectionModel();
  setSelectionModel(&Selected());
  if (made != selection_) delete made;
  restoring_ = false;
  setItemDelegate(new TGridDelegate(this));
  connect(header_, &QHeaderView::sectionResized, this, [this](int col, int, int size) {
    if (restoring_ || col < 0) return;
    fits_.erase(col);
    if (col >= static_cast<int>(widths_.size()))
      widths_.resize(static_cast<size_t>(col) + 1, kDefaultColWidth);
    widths_[static_cast<size_t>(col)] = size;
  });
  connect(header_, &QHeaderView::sectionMoved, this, &TGrid::OnSectionMoved);
  ApplyWidths();
  // A header made under a shown grid is not shown with it.
  if (isVisible()) header_->show();
  updateGeometries();
  if (currentIndex().isValid()) scrollTo(currentIndex());
}

void TGrid::showEvent(QShowEvent* event) {
  Build();
  QTableView::showEvent(event);
}

void TGrid::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  // A style sheet sets the font when it polishes the grid, at its first show at the latest.
  if (event->type() == QEvent::FontChange) FollowFont();
}

void TGrid::SetRows(TGridRows rows) {
  const TGridSelection sel = Selection();
  const int current = Row();
  const int col = std::max(CurrentIndex().column(), 0);
  const int vScroll = verticalScrollBar()->value();
  const int hScroll = horizontalScrollBar()->value();
  restoring_ = true;  // the reset sets every width back
  model_->SetRows(std::move(rows));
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
    Selected().setCurrentIndex(cur, QItemSelectionModel::NoUpdate);
    Selected().select(QItemSelection(model_->index(top - 1, 0), model_->index(bottom - 1, 0)),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  if (!Built()) return;
  verticalScrollBar()->setValue(vScroll);
  horizontalScrollBar()->setValue(hScroll);
}

void TGrid::SetColCount(int count) {
  restoring_ = true;
  model_->SetColCount(count);
  restoring_ = false;
  ApplyWidths();
}

int TGrid::ColWidth(int col) const {
  return col >= 0 && col < static_cast<int>(widths_.size()) ? widths_[static_cast<size_t>(col)]
                                                            : kDefaultColWidth;
}

void TGrid::SetColWidth(int col, int width, int minimum) {
  if (col < 0) return;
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

int TGrid::FittedWidth(int col, const QString& header, const QString& sample) const {
  const auto fit = fits_.find(col);
  if (fit == fits_.end()) return ColWidth(col);
  return std::max(fit_ ? fit_(header, sample) : 0, fit->second);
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
    const int width = FittedWidth(col, rows.Header[col], rows.Samples.value(col));
    it = fits_.erase(it);
    ResizeColumn(col, width);
  }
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
  return verticalHeader()->sectionSize(row - 1);
}

void TGrid::SetRowHeight(int row, int height) {
  height = std::max(height, 0);
  if (row == 0) {
    headerHeight_ = height;
    HeaderHeightChanged();
  } else if (row >= 1 && row < RowCount()) {
    Build();
    verticalHeader()->resizeSection(row - 1, height);
  }
}

void TGrid::UpdateRow(int row) {
  if (row < 1 || row >= RowCount() || !Built()) return;
  viewport()->update(QRect(0, rowViewportPosition(row - 1), viewport()->width(), rowHeight(row - 1)));
}

int TGrid::Row() const {
  const QModelIndex cur = CurrentIndex();
  return cur.isValid() ? cur.row() + 1 : 1;
}

void TGrid::SetRow(int row) {
  if (row < 1 || row >= RowCount() || ColCount() == 0) return;
  const QModelIndex index = model_->index(row - 1, std::clamp(CurrentIndex().column(), 0, ColCount() - 1));
  Selected().setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (Built()) scrollTo(index);
}

TGridSelection TGrid::Selection() const {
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
  bottom = selectionMode() == SingleSelection ? top : std::clamp(bottom, 1, last);
  const QModelIndex cur = model_->index(top - 1, std::clamp(CurrentIndex().column(), 0, ColCount() - 1));
  Selected().setCurrentIndex(cur, QItemSelectionModel::NoUpdate);
  Selected().select(QItemSelection(model_->index(top - 1, 0), model_->index(bottom - 1, 0)),
                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (Built()) scrollTo(cur);
}

void TGrid::SetRangeSelect(bool on) {
  setSelectionMode(on ? ContiguousSelection : SingleSelection);
  if (!on) SetRow(Row());
}

void TGrid::SetColumnsMovable(bool movable) {
  movable_ = movable;
  if (Built()) header_->setSectionsMovable(movable);
}

void TGrid::MoveColumn(int from, int to) {
  const int count = ColCount();
  if (from == to || from < 0 || to < 0 || from >= count || to >= count) return;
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
  viewport()->update();
  if (Built()) header_->viewport()->update();
}

void TGrid::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  lastMouseY_ = pos.y() + HeaderHeight();
  // A press outside the rows or with another button keeps the selection.
  if (event->button() == Qt::LeftButton && indexAt(pos).isValid()) {
    QTableView::mousePressEvent(event);
  } else {
    setFocus(Qt::MouseFocusReason);
    event->accept();
  }
  const int row = rowAt(pos.y());
  emit CellPressed(columnAt(pos.x()), row < 0 ? -1 : row + 1, event->button());
}

// The second press of a double click is a press too, then the double click.
void TGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  mousePressEvent(event);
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
  restoring_ = true;
  for (int col = 0; col < ColCount(); ++col) header_->resizeSection(col, ColWidth(col));
  restoring_ = false;
}

void TGrid::ApplyHeights() {
  QHeaderView* rows = verticalHeader();
  const int height = DefaultRowHeight();
  rows->setDefaultSectionSize(height);
  if (!Built()) return;
  for (int row = 0; row < model_->rowCount(); ++row) {
    if (rows->sectionSize(row) != height) rows->resizeSection(row, height);
  }
  HeaderHeightChanged();
}

void TGrid::FollowFont() {
  QHeaderView* rows = verticalHeader();
  const int before = rows->defaultSectionSize();
  const int height = DefaultRowHeight();
  if (height == before) return;
  // A new default height resizes every row: a row with a height of its own gets it back.
  std::vector<std::pair<int, int>> own;
  if (Built()) {
    for (int row = 0; row < model_->rowCount(); ++row) {
      if (rows->sectionSize(row) != before) own.emplace_back(row, rows->sectionSize(row));
    }
  }
  rows->setDefaultSectionSize(height);
  for (const auto& [row, size] : own) rows->resizeSection(row, size);
  HeaderHeightChanged();
}

void TGrid::HeaderHeightChanged() {
  if (!Built()) return;
  header_->updateGeometry();
  updateGeometries();
}

int TGrid::HeaderHeight() const {
  if (header_->isHidden()) return 0;
  return viewport()->geometry().top() - header_->geometry().top();
}
