#pragma once

#include <QStringList>
#include <vector>

namespace kvx {

// A column width that is not stored: the grid makes the column as wide as
// its header and its typical value (TGridRows::Samples) need.
inline constexpr int kFitColumnWidth = -1;

}  // namespace kvx

// A grid as the system counts it: row 0 the header, data from row 1.
struct TGridRows {
  QStringList Header;
  QStringList Samples;             // per column, a typical value; missing or empty: none
  std::vector<QStringList> Cells;  // one blank row when empty
  std::vector<int> Positions;      // the record position of each row (0 for the blank one)
  std::vector<int> Kinds;          // per row, what its drawing needs to know (e.g. a red row); missing: 0

  // Of data row i (Cells[i]); 0 outside.
  int Position(int i) const { return At(Positions, i); }
  int Kind(int i) const { return At(Kinds, i); }

  // The blank row, header-wide, of a grid without data.
  void BlankRowWhenEmpty() {
    if (Cells.empty()) Cells.emplace_back(Header.size(), QString());
  }

 private:
  static int At(const std::vector<int>& v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<size_t>(i)] : 0;
  }
};
