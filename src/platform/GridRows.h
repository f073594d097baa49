#pragma once

#include <QStringList>
#include <vector>

struct TGridRows {
  QStringList Header;
  std::vector<QStringList> Cells;
  std::vector<int> Positions;
};
