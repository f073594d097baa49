#include "app/SettingsFile.h"

#include <algorithm>

#include "app/ColumnMap.h"
#include "link/Komunikace.h"
#include "platform/GridRows.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/StorableText.h"
#include "platform/StrUtils.h"
#include "platform/Texts.h"
#include "receiver/MainPage.h"

namespace {

const QString kSetup = QStringLiteral("Setup");
const QString kGridConfig = QStringLiteral("Grid_Config");
const QString kWindow = QStringLiteral("Window");
const QString kHeight = QStringLiteral("Height");

// The ranges of the numbers, so that a hand-edited value gives nothing that
// overflows later. A sort column is -1 (none) or a grid column.
constexpr int kMaxSortColumn = 59;
constexpr int kMaxMonitorLevel = 4;
constexpr int kMaxHistoryLength = 99999;
constexpr int kMaxComNumber = 32;
constexpr int kMaxComSpeed = 4'000'000;
// Pixels: a column width, a panel height, the window's size and place.
constexpr int kMaxExtent = 100'000;

QString ColKey(int column) { return QStringLiteral("Col%1").arg(column + 1); }

// A column's stored width; kvx::kFitColumnWidth when none is stored (or the
// value is no width), so that the grid fits the column.
int ReadWidth(const kvx::IniFile& ini, const QString& section, int column) {
  const int width = ini.ReadInteger(section, ColKey(column), kvx::kFitColumnWidth);
  return width < 0 ? kvx::kFitColumnWidth : std::min(width, kMaxExtent);
}

// A width the grid has not fitted yet is no width to keep: the key goes, so
// that nothing it held before stands for one.
void WriteWidth(kvx::IniFile& ini, const QString& section, int column, int width) {
  if (width >= 0)
    ini.WriteInteger(section, ColKey(column), width);
  else
    ini.DeleteKey(section, ColKey(column));
}

QString UserNameKey(int k) { return k == 0 ? QStringLiteral("UserID") : QStringLiteral("User%1").arg(k); }

QString VisibleKey(TViewLayout layout, int k) {
  const QString kind = layout == TViewLayout::Multi ? QStringLiteral("Multi") : QStringLiteral("Single");
  const QString which = k == 0 ? QStringLiteral("ID") : QString::number(k);
  return QStringLiteral("User") + kind + which + QStringLiteral("Visible");
}

QString ColumnMapKey(TViewLayout layout) {
  return layout == TViewLayout::Multi ? QStringLiteral("User_Multi") : QStringLiteral("User_Single");
}

std::array<bool, 5>& Visible(TAppSettings& s, TViewLayout layout) {
  return layout == TViewLayout::Multi ? s.UserColumnVisibleMulti : s.UserColumnVisibleSingle;
}

}  // namespace

void ReadConnectionSettings(const kvx::IniFile& ini, TKomunikace& connection) {
  connection.ConnectionType = ini.ReadInteger(kSetup, QStringLiteral("ConnectionType"), 0, 0, 1);
  connection.IPAddress = ini.ReadString(kSetup, QStringLiteral("IPAddress"), QStringLiteral("192.168.1.1"));
  connection.IPPort = ini.ReadString(kSetup, QStringLiteral("IPPort"), QStringLiteral("10001"));
  connection.ComNumber = ini.ReadInteger(kSetup, QStringLiteral("ComNumber"), 1, 1, kMaxComNumber);
  connection.ComSpeed = ini.ReadInteger(kSetup, QStringLiteral("ComSpeed"), 9600, 1, kMaxComSpeed);
  connection.DumpRead = ini.ReadBool(kSetup, QStringLiteral("DumpRead"), false);
}

bool WriteConnectionSettings(kvx::IniFile& ini, const TKomunikace& connection) {
  ini.WriteInteger(kSetup, QStringLiteral("ConnectionType"), connection.ConnectionType);
  bool written = ini.WriteString(kSetup, QStringLiteral("IPAddress"), connection.IPAddress);
  written = ini.WriteString(kSetup, QStringLiteral("IPPort"), connection.IPPort) && written;
  ini.WriteInteger(kSetup, QStringLiteral("ComNumber"), connection.ComNumber);
  ini.WriteInteger(kSetup, QStringLiteral("ComSpeed"), connection.ComSpeed);
  ini.WriteBool(kSetup, QStringLiteral("DumpRead"), connection.DumpRead);
  return written;
}

QString FileViewSection(TViewLayout layout) {
  return layout == TViewLayout::Multi ? QStringLiteral("UserGrid_Multi") : QStringLiteral("UserGrid_Single");
}

QString MemoryViewSection(TViewLayout layout) {
  return layout == TViewLayout::Multi ? QStringLiteral("MemGrid_Multi") : QStringLiteral("MemGrid_Single");
}

TSettingsFile::TSettingsFile(TWorkspace& workspace, TKomunikace& connection)
    : ws_(workspace), connection_(connection) {}

QString TSettingsFile::ReadLanguage() const {
  const kvx::IniFile ini(QString::fromLatin1(kvx::kSettingsFileName));
  return ini.ReadString(kSetup, QStringLiteral("Language"), QStringLiteral("US"));
}

void TSettingsFile::LoadUserColumnNames() {
  const kvx::IniFile ini(QString::fromLatin1(kvx::kSettingsFileName));
  for (int k = 0; k < 5; ++k)
    ws_.Settings.UserColumnNames[k] =
        ini.ReadString(kSetup, UserNameKey(k), ws_.LanguageTable[kvx::txt::kUserNumberCaption + k]);
}

void TSettingsFile::LoadSettings() {
  const kvx::IniFile ini(QString::fromLatin1(kvx::kSettingsFileName));
  ReadConnectionSettings(ini, connection_);
  connection_.NastavIni();

  TAppSettings& s = ws_.Settings;
  auto readBool = [&](const char* key, bool def) { return ini.ReadBool(kSetup, QLatin1String(key), def); };
  auto readInt = [&](const char* key, int def, int min, int max) {
    return ini.ReadInteger(kSetup, QLatin1String(key), def, min, max);
  };
  auto readString = [&](const char* key, const QString& def = QString()) {
    return ini.ReadString(kSetup, QLatin1String(key), def);
  };
  s.MonitorFont = readString("MonitorFont", QStringLiteral("Tahoma"));
  s.Welcome = readBool("Welcome", true);
  s.Backup = readBool("Backup", true);
  s.FindLast = readBool("FindLast", false);
  s.Beep = readBool("Beep", false);
  s.SoundCard = readBool("SoundCard", false);
  s.SoundSpeaker = readBool("SoundSpeaker", true);
  s.SortColSingle = readInt("SortColSingle", 0, -1, kMaxSortColumn);
  s.SortColMulti = readInt("SortColMulti", 0, -1, kMaxSortColumn);
  s.SortUpSingle = readBool("SortUpSingle", true);
  s.SortUpMulti = readBool("SortUpMulti", true);
  s.StartDownload = readBool("Download", false);
  s.StartOnline = readBool("Online", false);
  s.StartMonitor = readBool("Monitor", false);
  s.OpenDataFile = readBool("OpenDataFile", false);
  s.OpenMonitorFile = readBool("OpenMonitorFile", false);
  s.OpenDataPath = readString("OpenDataPath");
  s.OpenMonitorPath = readString("OpenMonitorPath");
  s.BatteryMonitorLevel = readInt("BatteryMonitorLevel", 3, 0, kMaxMonitorLevel);
  s.BatteryMonitorSortCol = readInt("BatteryMonitorSortCol", 0, -1, kMaxSortColumn);
  s.BatteryMonitorSortUp = readBool("BatteryMonitorSortUp", true);
  s.HistoryMonitorLevel = readInt("HistoryMonitorLevel", 3, 0, kMaxMonitorLevel);
  s.HistoryLength = readInt("HistoryLength", 100, 1, kMaxHistoryLength);
  s.MonitorSortCol = readInt("MonitorSortCol", 0, -1, kMaxSortColumn);
  s.MonitorSortUp = readBool("MonitorSortUp", true);
  s.PageControl = readInt("PageControl", 0, 0, kvx::kPageCount - 1);
  s.LastFile = readString("LastFile");
  ws_.DataFile.LastFilePath = s.LastFile;
  s.LastMonitorFile = readString("LastMonitorFile");

  for (int g = 0; g < kFixedGridCount; ++g) {
    const auto grid = static_cast<TFixedGrid>(g);
    const QString section = FixedGridName(grid);
    std::vector<int> widths = FixedGridDefaultWidths(grid);
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) widths[c] = ReadWidth(ini, section, c);
    s.Widths(grid) = std::move(widths);
  }
  // The normal geometry is read whatever the stored state; the window keeps
  // it as its normal geometry under any state.
  s.Window = QRect(ini.ReadInteger(kWindow, QStringLiteral("Left"), 190, -kMaxExtent, kMaxExtent),
                   ini.ReadInteger(kWindow, QStringLiteral("Top"), 150, -kMaxExtent, kMaxExtent),
                   ini.ReadInteger(kWindow, QStringLiteral("Width"), 710, 1, kMaxExtent),
                   ini.ReadInteger(kWindow, QStringLiteral("Height"), 550, 1, kMaxExtent));
  const int state = ini.ReadInteger(kWindow, QStringLiteral("State"), wsNormal);
  s.WindowState = state == wsMaximized || state == wsMinimized ? state : wsNormal;
  s.ActivePanelHeight = ini.ReadInteger(FixedGridName(TFixedGrid::ActiveGrid), kHeight, 125, 0, kMaxExtent);
  s.DeactivePanelHeight =
      ini.ReadInteger(FixedGridName(TFixedGrid::DeactiveGrid), kHeight, 125, 0, kMaxExtent);
}

void TSettingsFile::SaveSettings() {
  kvx::IniFile ini(QString::fromLatin1(kvx::kSettingsFileName));
  const TAppSettings& s = ws_.Settings;
  bool written = WriteConnectionSettings(ini, connection_);
  auto writeBool = [&](const char* key, bool v) { ini.WriteBool(kSetup, QLatin1String(key), v); };
  auto writeInt = [&](const char* key, int v) { ini.WriteInteger(kSetup, QLatin1String(key), v); };
  auto writeString = [&](const char* key, const QString& v) {
    written = ini.WriteString(kSetup, QLatin1String(key), v) && written;
  };
  // A file's name is any name the file system takes: one the file cannot
  // hold leaves the key as it was, and is no failure of the file.
  auto writePath = [&](const char* key, const QString& path) {
    if (kvx::LineStorable(path)) writeString(key, path);
  };
  writeInt("BatteryMonitorLevel", s.BatteryMonitorLevel);
  writeInt("BatteryMonitorSortCol", s.BatteryMonitorSortCol);
  writeBool("BatteryMonitorSortUp", s.BatteryMonitorSortUp);
  writeInt("HistoryMonitorLevel", s.HistoryMonitorLevel);
  writeInt("HistoryLength", s.HistoryLength);
  writeString("Language", s.Language);
  writeString("MonitorFont", s.MonitorFont);
  writeBool("Welcome", s.Welcome);
  writeBool("Backup", s.Backup);
  writeBool("FindLast", s.FindLast);
  writeBool("Beep", s.Beep);
  writeBool("SoundCard", s.SoundCard);
  writeBool("SoundSpeaker", s.SoundSpeaker);
  writeBool("Download", s.StartDownload);
  writeBool("Online", s.StartOnline);
  writeBool("Monitor", s.StartMonitor);
  writeBool("OpenDataFile", s.OpenDataFile);
  writeBool("OpenMonitorFile", s.OpenMonitorFile);
  writePath("OpenDataPath", s.OpenDataPath);
  writePath("OpenMonitorPath", s.OpenMonitorPath);
  writeInt("SortColSingle", s.SortColSingle);
  writeInt("SortColMulti", s.SortColMulti);
  writeBool("SortUpSingle", s.SortUpSingle);
  writeBool("SortUpMulti", s.SortUpMulti);
  writeInt("MonitorSortCol", s.MonitorSortCol);
  writeBool("MonitorSortUp", s.MonitorSortUp);
  writeInt("PageControl", s.PageControl);
  ini.WriteInteger(FixedGridName(TFixedGrid::ActiveGrid), kHeight, s.ActivePanelHeight);
  ini.WriteInteger(FixedGridName(TFixedGrid::DeactiveGrid), kHeight, s.DeactivePanelHeight);
  for (int k = 0; k < 5; ++k) {
    if (s.UserColumnNames[k] == ws_.LanguageTable[kvx::txt::kUserNumberCaption + k])
      ini.DeleteKey(kSetup, UserNameKey(k));
    else
      written = ini.WriteString(kSetup, UserNameKey(k), s.UserColumnNames[k]) && written;
  }
  if (!ws_.DataFile.DataFilePath.isEmpty()) writePath("LastFile", ws_.DataFile.DataFilePath);
  writePath("LastMonitorFile", s.LastMonitorFile);
  for (int g = 0; g < kFixedGridCount; ++g) {
    const auto grid = static_cast<TFixedGrid>(g);
    // Every column keeps a key; one the window has no width for keeps its default.
    const std::vector<int> defaults = FixedGridDefaultWidths(grid);
    const std::vector<int>& widths = s.Widths(grid);
    for (int c = 0; c < static_cast<int>(defaults.size()); ++c) {
      const int width = c < static_cast<int>(widths.size()) ? widths[c] : kvx::kFitColumnWidth;
      ini.WriteInteger(FixedGridName(grid), ColKey(c), width >= 0 ? width : defaults[c]);
    }
  }
  if (s.WindowState == wsNormal) {
    ini.WriteInteger(kWindow, QStringLiteral("Width"), s.Window.width());
    ini.WriteInteger(kWindow, QStringLiteral("Height"), s.Window.height());
    ini.WriteInteger(kWindow, QStringLiteral("Top"), s.Window.top());
    ini.WriteInteger(kWindow, QStringLiteral("Left"), s.Window.left());
  }
  ini.WriteInteger(kWindow, QStringLiteral("State"), s.WindowState);
  Commit(ini, written);
}

void TSettingsFile::LoadColumnMap() {
  const kvx::IniFile ini(QString::fromLatin1(kvx::kSettingsFileName));
  TAppSettings& s = ws_.Settings;
  ParseColumnList(
      ini.ReadString(kGridConfig, ColumnMapKey(TViewLayout::Multi), QLatin1String(kDefaultUserMulti)),
      s.UserColumnsMulti);
  ParseColumnList(
      ini.ReadString(kGridConfig, ColumnMapKey(TViewLayout::Single), QLatin1String(kDefaultUserSingle)),
      s.UserColumnsSingle);
  for (const TViewLayout layout : {TViewLayout::Single, TViewLayout::Multi})
    for (int k = 0; k < 5; ++k) Visible(s, layout)[k] = ini.ReadBool(kSetup, VisibleKey(layout, k), true);
}

void TSettingsFile::StoreColumnMap(const TColumnMap& columnMap) {
  kvx::IniFile ini(QString::fromLatin1(kvx::kSettingsFileName));
  TAppSettings& s = ws_.Settings;
  const TViewLayout layout = ws_.Layout();
  ini.WriteString(kGridConfig, ColumnMapKey(layout), columnMap.Text());
  const auto& entries = columnMap.Entries();
  (layout == TViewLayout::Multi ? s.UserColumnsMulti : s.UserColumnsSingle)
      .assign(entries.begin(), entries.end());
  for (const TViewLayout l : {TViewLayout::Single, TViewLayout::Multi})
    for (int k = 0; k < 5; ++k) ini.WriteBool(kSetup, VisibleKey(l, k), Visible(s, l)[k]);
  Commit(ini);
}

int TSettingsFile::VisibleUserColumns() const {
  const std::array<bool, 5>& v = Visible(ws_.Settings, ws_.Layout());
  return static_cast<int>(std::count(v.begin(), v.end(), true));
}

std::vector<int> TSettingsFile::LoadWidths(const QString& section, int columns) const {
  const kvx::IniFile ini(QString::fromLatin1(kvx::kSettingsFileName));
  std::vector<int> widths(columns);
  for (int c = 0; c < columns; ++c) widths[c] = ReadWidth(ini, section, c);
  return widths;
}

void TSettingsFile::SaveWidths(const QString& section, const std::vector<int>& widths) {
  kvx::IniFile ini(QString::fromLatin1(kvx::kSettingsFileName));
  for (int c = 0; c < static_cast<int>(widths.size()); ++c) WriteWidth(ini, section, c, widths[c]);
  Commit(ini);
}

std::vector<int> TSettingsFile::LoadFileViewWidths(TViewLayout layout) const {
  return LoadWidths(FileViewSection(layout), kUserGridMaxColumns);
}

std::vector<int> TSettingsFile::LoadMemoryViewWidths(TViewLayout layout) const {
  return LoadWidths(MemoryViewSection(layout), kMemGridMaxColumns);
}

void TSettingsFile::SaveFileViewWidths(const std::vector<int>& widths) {
  if (ws_.Views.UserGridLayout) SaveWidths(FileViewSection(*ws_.Views.UserGridLayout), widths);
}

void TSettingsFile::SaveMemoryViewWidths(const std::vector<int>& widths) {
  if (ws_.Views.MemGridLayout) SaveWidths(MemoryViewSection(*ws_.Views.MemGridLayout), widths);
}

void TSettingsFile::Commit(kvx::IniFile& ini, bool allWritten) {
  if ((ini.UpdateFile() && allWritten) || writeFailed_) return;
  writeFailed_ = true;
  kvx::ShowError(ws_.LanguageTable[kvx::txt::kCannotOpen], ini.FileName());
}
