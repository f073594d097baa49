#pragma once

#include <QFont>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/GridModel.h"

// What a drawing hook learns of the cell it paints.
struct TGridDrawState {
  bool Fixed = false;     // the header row
  bool Selected = false;  // the row lies in the selection
  bool Focused = false;   // the current cell of a focused grid
};

// Paints one cell into `rect` (row 0 is the header); returns false to leave the
// cell to the grid's own drawing.
using TGridDrawCell =
    std::function<bool(QPainter& painter, const QRect& rect, int col, int row, TGridDrawState state)>;

// The width a column needs for its header and a typical value of its cells,
// in the grid's drawing with the grid's font `font`.
using TGridColumnFit = std::function<int(const QFont& font, const QString& header, const QString& sample)>;

struct TGridSelection {
  int Top = 1;
  int Bottom = 1;
};

class QItemSelectionModel;
class QModelIndex;
class QMouseEvent;
class QTableView;
class TGridHeader;
class TGridView;

// The list grid shared by every list of the main window. It counts rows as the
// program does: row 0 is the header row, data rows are 1 .. RowCount() - 1.
// Whole rows are selected as one contiguous range with a current row; the
// view never sorts. Column numbers are the columns as shown: a column moved by
// the user takes its texts and width to its new place. The texts, widths and
// selection are kept from the start; the table view that shows them, with its
// header row, is made when the grid is first shown, so that grids on pages not
// shown cost nothing at start-up. Until then the grid asks its layout for the
// room the view would ask for.
class TGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kDefaultColWidth = 64;
  static constexpr int kDefaultRowHeight = 20;
  // Above and below the text of a 14-pixel font in a 20-pixel row.
  static constexpr int kTextRowRoom = 6;

  // A row as high as a text of `textHeight` needs: the default height, or
  // the text's with the room that height leaves a small font's text.
  static int TextRowHeight(int textHeight) { return std::max(kDefaultRowHeight, textHeight + kTextRowRoom); }

  explicit TGrid(QWidget* parent = nullptr);
  ~TGrid() override;

  // Replaces the texts. The current row and the selection stay where they
  // were, clamped to the new rows; widths stay; row heights return to default.
  void SetRows(TGridRows rows);
  const TGridRows& Rows() const { return model_->Rows(); }
  // One data row put in before grid row `row`, or taken out; the current
  // row and the selection stay on the rows they were on.
  void InsertRow(int row, QStringList cells, int kind);
  void RemoveRow(int row);
  TGridModel& Model();
  QString Cell(int col, int row) const { return model_->Cell(col, row); }

  int RowCount() const { return model_->rowCount() + 1; }
  int ColCount() const { return model_->columnCount(); }
  void SetColCount(int count);

  int ColWidth(int col) const;
  // A width of kvx::kFitColumnWidth fits the column: it is `minimum` wide
  // until the rows hold its header, then as wide as the column fit measures
  // its header and typical value, never narrower than `minimum`.
  void SetColWidth(int col, int width, int minimum = kDefaultColWidth);
  // The column's fit still waits for its header: it has no width of its own.
  bool ColFitPending(int col) const { return fits_.count(col) > 0; }
  // The width the column's pending fit gives it once the rows hold `header`
  // and `sample`, worked out without them (a grid never filled or shown);
  // its width when no fit is pending.
  int FittedWidth(int col, const QString& header, const QString& sample) const;
  void SetColumnFit(TGridColumnFit fit) { fit_ = std::move(fit); }
  // The height of the rows that have none of their own: the least height
  // set, raised to what the grid's font needs, whatever set the font (the
  // application, a style sheet, the desktop); it follows a font change.
  int DefaultRowHeight() const;
  // The least default height. Also returns every row, the header included,
  // to the default height.
  void SetDefaultRowHeight(int height);
  int RowHeight(int row) const;
  void SetRowHeight(int row, int height);
  // Repaints the cells of one data row, and nothing else.
  void UpdateRow(int row);

  // The current row (1 .. RowCount() - 1; 1 when nothing is current).
  int Row() const;
  // Makes `row` the current row and the whole selection, scrolled into view.
  // A row outside the data rows is ignored.
  void SetRow(int row);
  TGridSelection Selection() const;
  // Selects rows top .. bottom with `top` current; clamped to the data rows,
  // only `top` without range selection.
  void SetSelection(int top, int bottom);

  // Without range selection one row at a time is selected.
  void SetRangeSelect(bool on);
  void SetColumnsMovable(bool movable);
  // Moves a column with its texts and width, as a drag on the header does.
  void MoveColumn(int from, int to);

  // The y of the last mouse press on the grid, header row included, counted
  // from the top of the header row.
  int LastMouseY() const { return lastMouseY_; }

  void SetDrawCell(TGridDrawCell draw);
  const TGridDrawCell& DrawCell() const { return draw_; }
  // Where the view has no rows it shows this role of the palette.
  void SetEmptyAreaRole(QPalette::ColorRole role);
  // Repaints every cell, once the view is made.
  void UpdateCells();

  // The view that shows the grid, made now when it is not yet: for what
  // draws on it or looks at it from outside.
  QTableView& View();
  bool ViewMade() const { return view_ != nullptr; }
  // The view's frame, also before the view is made.
  int FrameWidth() const;

  // What the view asks of a layout, also before it is made.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // A press on the header row, any button; col is -1 right of the last column.
  void HeaderPressed(int col, Qt::MouseButton button);
  // Press and release on the same header column without a resize, a column
  // move or a drag in between.
  void HeaderClicked(int col, Qt::MouseButton button);
  // A press below the header row, any button; col or row is -1 outside any cell.
  void CellPressed(int col, int row, Qt::MouseButton button);
  // A double click whose press was below the header row.
  void DataDoubleClicked();
  // The user (or MoveColumn) moved a column; its texts and width have moved.
  void ColumnMoved(int from, int to);
  // The current row or the selection changed.
  void SelectionChanged();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TGridHeader;
  friend class TGridView;

  // Makes the view with its header row and binds the model and the selection to it.
  void Build();
  void ViewMousePress(QMouseEvent* event);
  void ViewDoubleClick(QMouseEvent* event);
  // The current row and the selection, made when first needed: until then
  // no row is current and none selected, or they wait as set (WaitingSelection).
  QItemSelectionModel& Selected();
  // Makes the selection that waits, before the rows or columns change under it.
  void SettleSelection();
  QModelIndex CurrentIndex() const;
  bool Built() const { return header_ != nullptr; }
  void HeaderMousePress(int col, int y, Qt::MouseButton button);
  void OnSectionMoved(int logical, int from, int to);
  void ApplyWidths();
  void ResizeColumn(int col, int width);
  // Fits the columns waiting for a header that the rows now hold; before the
  // view is made, only notes the texts they fit to (ColWidth measures them).
  void FitColumns();
  // The width a fit gives for these texts in `font`.
  int FitWidth(int minimum, const QFont& font, const QString& header, const QString& sample) const;
  // Measures every fit that waits only for its measure; returns their columns.
  std::vector<int> MeasureFits() const;
  // Every data row to the default height.
  void ApplyHeights();
  // Gives the new view the settings of a list grid, and those set before it was made.
  void SetUpView();
  // The default height from a new font: the rows that had the old one take the new.
  void FollowFont();
  void HeaderHeightChanged();
  int HeaderHeight() const;

  // A fit whose header came before the view: measured when its width is first wanted, in the font
  // the grid had when the header came.
  struct TFitTexts {
    int Minimum;
    QFont Font;
    QString Header;
    QString Sample;
  };

  // The current row and the selection of a grid that has no selection model
  // yet, in model rows: a model costs about as much as a view.
  struct TWaitingSelection {
    int Current;
    int Col;
    int Top;
    int Bottom;
  };

  TGridModel* model_;
  // The current row and the selection, also while the view is not made.
  QItemSelectionModel* selection_ = nullptr;
  std::optional<TWaitingSelection> waiting_;
  TGridView* view_ = nullptr;
  TGridHeader* header_ = nullptr;
  TGridDrawCell draw_;
  TGridColumnFit fit_;
  mutable std::vector<int> widths_;
  // Columns still to fit, with their minimum widths.
  std::map<int, int> fits_;
  mutable std::map<int, TFitTexts> unmeasured_;
  int leastRowHeight_ = kDefaultRowHeight;
  // The height the rows without one of their own have now.
  int rowHeight_ = kDefaultRowHeight;
  std::optional<QPalette::ColorRole> emptyAreaRole_;
  bool rangeSelect_ = true;
  // The header row's own height; none: the default row height.
  std::optional<int> headerHeight_;
  int lastMouseY_ = 0;
  bool movable_ = false;
  bool restoring_ = false;
};
