#pragma once

#include <QStringList>
#include <vector>

// A grid as the system counts it: row 0 the header, data from row 1.
struct TGridRows {
  QStringList Header;
  std::vector<QStringList> Cells;  // one blank row when empty
  std::vector<int> Positions;      // the record position of each row (0 for the blank one)
};
