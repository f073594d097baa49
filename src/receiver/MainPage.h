#pragma once

namespace kvx {

// The main window's pages in their order: the index of each in its page control and the settings
// file's PageControl.
enum MainPage : int { kMemoryPage, kUserPage, kHistoryPage, kBatteryPage, kMonitorPage };

inline constexpr int kPageCount = 5;

}  // namespace kvx
