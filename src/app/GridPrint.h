#pragma once

#include <QSize>
#include <vector>

#include "app/ColumnMap.h"
#include "platform/GridRows.h"

class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

// The print job: the lengths below are printer pixels at this resolution.
inline constexpr int kPrintResolution = 600;
inline constexpr char kPrintJobTitle[] = "VARNEL";

// How a page's grid prints one column: as wide as its header, raised to Minimum, or sharing the paper
// left over by the fixed columns. A column is never narrower than its header, which is printed whole,
// as the screen shows it.
struct TPrintColumnRule {
  int Minimum = 0;
  bool Flexible = false;
};

std::vector<TPrintColumnRule> MemoryPrintRules(int columnCount);
std::vector<TPrintColumnRule> FilePrintRules(const TColumnMap& columnMap, int columnCount);
std::vector<TPrintColumnRule> HistoryPrintRules(int columnCount);
std::vector<TPrintColumnRule> BatteryPrintRules(int columnCount);

struct TPrintColumn {
  int Left = 0;
  int Width = 0;
  int Height = 0;
};

// The columns from the header texts' sizes: the rules applied, then the flexible width given to the
// flexible columns; no column is narrower than its own header.
std::vector<TPrintColumn> PrintColumns(const std::vector<QSize>& headerSizes,
                                       const std::vector<TPrintColumnRule>& rules, int pageWidth);

// A printed row and its top; row 0 is the bold header, repeated at the top of every page.
struct TPrintLine {
  int Row = 0;
  int Y = 0;
  friend bool operator==(const TPrintLine&, const TPrintLine&) = default;
};
using TPrintPage = std::vector<TPrintLine>;

// Rows 0 .. rowCount - 1 down the pages; a page breaks after the row that passes its bottom limit, the
// last row included.
std::vector<TPrintPage> PrintPages(int rowCount, int rowHeight, int pageHeight);

struct TPrintLayout {
  std::vector<TPrintColumn> Columns;
  std::vector<TPrintPage> Pages;
};

// The layout of the shown columns (the first Header.size()) measured in the print font on `device`;
// no pages without columns (the Monitoring page).
TPrintLayout MeasurePrintLayout(const QPaintDevice& device, const TGridRows& rows,
                                const std::vector<TPrintColumnRule>& rules);
void PaintPrintPage(QPainter& painter, const TPrintLayout& layout, const TGridRows& rows, int page);

// The print command once the printer is chosen: the whole document, an empty one for no columns. False
// when the device would not begin, turn a page or end the document.
bool PrintGrid(QPagedPaintDevice& device, const TGridRows& rows, const std::vector<TPrintColumnRule>& rules);
