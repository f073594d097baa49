#include "app/GridPrint.h"

#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>

namespace {

constexpr int kLeft = 150;
constexpr int kTop = 100;
constexpr int kColumnGap = 40;
constexpr int kRowGap = 10;
constexpr int kBottomMargin = 100;
constexpr int kFlexibleReserve = 320 + 2 * kLeft;
constexpr int kFlexibleMaximum = 600;

QFont PrintFont(bool bold) {
  QFont font(QStringLiteral("Times New Roman"), 10);
  font.setBold(bold);
  return font;
}

// The columns after `lastFixed` share the paper left over.
std::vector<TPrintColumnRule> ListRules(int columnCount, int minColumn1, int minimum1, int minimum2,
                                        int lastFixed) {
  std::vector<TPrintColumnRule> rules(std::max(columnCount, 0));
  for (int j = 0; j < columnCount; ++j) {
    if (j == minColumn1) rules[j].Minimum = minimum1;
    if (j == minColumn1 + 1) rules[j].Minimum = minimum2;
    rules[j].Flexible = j > lastFixed;
  }
  return rules;
}

QString CellText(const TGridRows& rows, int row, int column) {
  return row == 0 ? rows.Header.value(column) : rows.Cells[row - 1].value(column);
}

}  // namespace

std::vector<TPrintColumnRule> MemoryPrintRules(int columnCount) {
  std::vector<TPrintColumnRule> rules(std::max(columnCount, 0));
  for (int j : {3, 5})
    if (j < columnCount) rules[j].Minimum = 200;
  return rules;
}

std::vector<TPrintColumnRule> FilePrintRules(const TColumnMap& columnMap, int columnCount) {
  namespace kind = kvx::ColumnKind;
  std::vector<TPrintColumnRule> rules(std::max(columnCount, 0));
  for (int j = 0; j < columnCount; ++j) {
    const int k = columnMap.Kind(j);
    if (k > kind::kOutputFunction || k == kind::kFunction || k == kind::kTime) rules[j].Minimum = 200;
    rules[j].Flexible = k >= kind::kUser1 && k <= kind::kUser4;
  }
  return rules;
}

std::vector<TPrintColumnRule> HistoryPrintRules(int columnCount) {
  return ListRules(columnCount, 2, 350, 300, 4);
}

std::vector<TPrintColumnRule> BatteryPrintRules(int columnCount) {
  return ListRules(columnCount, 1, 300, 350, 3);
}

std::vector<TPrintColumn> PrintColumns(const std::vector<QSize>& headerSizes,
                                       const std::vector<TPrintColumnRule>& rules, int pageWidth) {
  std::vector<TPrintColumn> columns(headerSizes.size());
  int fixedSum = 0;
  int flexibleCount = 0;
  for (std::size_t j = 0; j < columns.size(); ++j) {
    const TPrintColumnRule rule = j < rules.size() ? rules[j] : TPrintColumnRule{};
    columns[j].Width = std::max(headerSizes[j].width(), rule.Minimum);
    columns[j].Height = headerSizes[j].height();
    if (rule.Flexible)
      ++flexibleCount;
    else
      fixedSum += columns[j].Width;
  }
  if (flexibleCount > 0) {
    const int flexible =
        std::min((pageWidth - kFlexibleReserve - fixedSum) / flexibleCount, kFlexibleMaximum);
    // A wide view leaves little or no paper: a user column still keeps its header's width.
    for (std::size_t j = 0; j < columns.size(); ++j)
      if (j < rules.size() && rules[j].Flexible)
        columns[j].Width = std::max(flexible, headerSizes[j].width());
  }
  int left = kLeft;
  for (TPrintColumn& column : columns) {
    column.Left = left;
    left += column.Width + kColumnGap;
  }
  return columns;
}

std::vector<TPrintPage> PrintPages(int rowCount, int rowHeight, int pageHeight) {
  std::vector<TPrintPage> pages;
  if (rowCount <= 0) return pages;
  pages.emplace_back();
  const int step = rowHeight + kRowGap;
  int y = kTop;
  for (int r = 0; r < rowCount; ++r) {
    pages.back().push_back({r, y});
    y += step;
    if (y > pageHeight - kBottomMargin) {
      y = kTop;
      pages.push_back({{0, y}});
      y += step;
    }
  }
  return pages;
}

TPrintLayout MeasurePrintLayout(const QPaintDevice& device, const TGridRows& rows,
                                const std::vector<TPrintColumnRule>& rules) {
  TPrintLayout layout;
  if (rows.Header.isEmpty()) return layout;
  const QFontMetrics metrics(PrintFont(true), &device);
  std::vector<QSize> sizes;
  for (const QString& header : rows.Header)
    sizes.emplace_back(metrics.horizontalAdvance(header), metrics.height());
  layout.Columns = PrintColumns(sizes, rules, device.width());
  layout.Pages =
      PrintPages(static_cast<int>(rows.Cells.size()) + 1, layout.Columns[0].Height, device.height());
  return layout;
}

void PaintPrintPage(QPainter& painter, const TPrintLayout& layout, const TGridRows& rows, int page) {
  painter.setPen(Qt::black);
  const QFont bold = PrintFont(true);
  const QFont regular = PrintFont(false);
  const int height = layout.Columns.empty() ? 0 : layout.Columns[0].Height;
  for (const TPrintLine& line : layout.Pages[page]) {
    painter.setFont(line.Row == 0 ? bold : regular);
    for (std::size_t j = 0; j < layout.Columns.size(); ++j) {
      const TPrintColumn& column = layout.Columns[j];
      painter.drawText(QRect(column.Left, line.Y, column.Width, height),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       CellText(rows, line.Row, static_cast<int>(j)));
    }
  }
}

bool PrintGrid(QPagedPaintDevice& device, const TGridRows& rows, const std::vector<TPrintColumnRule>& rules) {
  const TPrintLayout layout = MeasurePrintLayout(device, rows, rules);
  QPainter painter;
  if (!painter.begin(&device)) return false;
  for (std::size_t page = 0; page < layout.Pages.size(); ++page) {
    if (page > 0 && !device.newPage()) {
      painter.end();
      return false;
    }
    PaintPrintPage(painter, layout, rows, static_cast<int>(page));
  }
  return painter.end();
}
