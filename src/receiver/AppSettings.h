#pragma once

#include <QRect>
#include <QString>
#include <array>
#include <vector>

// The grids whose widths the settings file keeps in a section of their own,
// in the order the file lists them.
enum class TFixedGrid { BatteryGrid, HistoryGrid, MonitorGrid, ActiveGrid, DeactiveGrid, MessageGrid };
inline constexpr int kFixedGridCount = 6;

// The section of a fixed grid, named after the grid.
QString FixedGridName(TFixedGrid grid);
// Its column count and the default width of each column.
std::vector<int> FixedGridDefaultWidths(TFixedGrid grid);

// The window's state as the settings file writes it.
enum TWindowState : int { wsNormal = 0, wsMaximized = 1, wsMinimized = 2 };

// The program's settings between runs (the connection's six keys aside):
// what the settings file holds, as values. The file's defaults are the
// initial values.
struct TAppSettings {
  TAppSettings();

  QString MonitorFont = QStringLiteral("Tahoma");
  bool Welcome = true;
  bool Backup = true;
  bool FindLast = false;
  bool Beep = false;
  bool SoundCard = false;
  bool SoundSpeaker = true;
  int SortColSingle = 0;
  int SortColMulti = 0;
  bool SortUpSingle = true;
  bool SortUpMulti = true;
  bool StartDownload = false;
  bool StartOnline = false;
  bool StartMonitor = false;
  bool OpenDataFile = false;
  bool OpenMonitorFile = false;
  QString OpenDataPath;
  QString OpenMonitorPath;
  int BatteryMonitorLevel = 3;
  int BatteryMonitorSortCol = 0;
  bool BatteryMonitorSortUp = true;
  int HistoryMonitorLevel = 3;
  int HistoryLength = 100;
  int MonitorSortCol = 0;
  bool MonitorSortUp = true;
  // Index of the active page (kvx::MainPage).
  int PageControl = 0;
  // LastFile as read; the file of the previous run.
  QString LastFile;
  QString LastMonitorFile;
  QString Language = QStringLiteral("US");

  // Captions of the user number column and the four user text columns.
  std::array<QString, 5> UserColumnNames;
  std::array<bool, 5> UserColumnVisibleSingle{true, true, true, true, true};
  std::array<bool, 5> UserColumnVisibleMulti{true, true, true, true, true};
  // The File view's stored column maps, as parsed.
  std::vector<int> UserColumnsSingle;
  std::vector<int> UserColumnsMulti;

  // Widths of the fixed grids, by TFixedGrid.
  std::array<std::vector<int>, kFixedGridCount> GridWidths;
  int ActivePanelHeight = 125;
  int DeactivePanelHeight = 125;

  // The window's normal geometry and its state.
  QRect Window{190, 150, 710, 550};
  int WindowState = wsNormal;

  bool operator==(const TAppSettings&) const = default;

  std::vector<int>& Widths(TFixedGrid grid) { return GridWidths[static_cast<int>(grid)]; }
  const std::vector<int>& Widths(TFixedGrid grid) const { return GridWidths[static_cast<int>(grid)]; }
};
