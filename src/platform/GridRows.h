#pragma once

#include <QStringList>
#include <vector>

namespace kvx {

// The texts of a list grid, counted as the program counts them: row 0 is the
// header row (Header), data rows follow from row 1 (Cells[0] is row 1). A grid
// without data holds one blank row, whose position is 0. Rows may hold more
// cells than the grid shows: hidden columns keep their texts.
struct TGridRows {
  QStringList Header;
  std::vector<QStringList> Cells;
  std::vector<int> Positions;  // record or entry number of each data row
  std::vector<int> Kinds;      // per data row, meaning set by the owner (e.g. a red row); missing = 0

  int Position(int dataRow) const { return At(Positions, dataRow); }
  int Kind(int dataRow) const { return At(Kinds, dataRow); }

 private:
  static int At(const std::vector<int>& v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<size_t>(i)] : 0;
  }
};

}  // namespace kvx
