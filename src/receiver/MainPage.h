#pragma once

namespace kvx {

// The main window's pages in their order: the index of each in its page control and the settings
// file's PageControl.
enum MainPage : int { kMemoryPage, kUserPage, kHistoryPage, kBatteryPage, kMonitorPage };

inline constexpr int kPageCount = 5;

// The page at `index` of the page control; an index out of range counts as the Monitoring page, the one
// without records to search, print or export.
inline MainPage PageAt(int index) {
  return index >= 0 && index < kPageCount ? static_cast<MainPage>(index) : kMonitorPage;
}

}  // namespace kvx
