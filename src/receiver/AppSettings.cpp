/*
 * Supplies each fixed grid's section name and default column widths, and fills every grid's widths
 * from those defaults when the settings are constructed.
 */
#include "receiver/AppSettings.h"

QString FixedGridName(TFixedGrid grid) {
  // Ordered as TFixedGrid, so the enum's value indexes this table directly.
  static const char* const kNames[kFixedGridCount] = {"BatteryGrid", "HistoryGrid",  "MonitorGrid",
                                                      "ActiveGrid",  "DeactiveGrid", "MessageGrid"};
  return QString::fromLatin1(kNames[static_cast<int>(grid)]);
}

std::vector<int> FixedGridDefaultWidths(TFixedGrid grid) {
  if (grid == TFixedGrid::BatteryGrid) return std::vector<int>(8, 64);
  if (grid == TFixedGrid::MessageGrid) return {32, 64, 200, 100, 64, 64, 64, 64, 64};
  return std::vector<int>(9, 64);
}

TAppSettings::TAppSettings() {
  for (int g = 0; g < kFixedGridCount; ++g)
    GridWidths[g] = FixedGridDefaultWidths(static_cast<TFixedGrid>(g));
}
