#include "app/AppSetup.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "app/ApplicationShell.h"
#include "app/FileView.h"
#include "platform/StorableText.h"
#include "platform/Texts.h"

namespace kind = kvx::ColumnKind;

namespace {

constexpr const char* kCaptionEdits[5] = {"UserIDEdit", "User1Edit", "User2Edit", "User3Edit", "User4Edit"};

bool IsCapital(QChar c) { return c >= u'A' && c <= u'Z'; }

std::array<bool, 5>& Visible(TAppSettings& s, TViewLayout layout) {
  return layout == TViewLayout::Multi ? s.UserColumnVisibleMulti : s.UserColumnVisibleSingle;
}

const std::array<bool, 5>& Visible(const TAppSettings& s, TViewLayout layout) {
  return layout == TViewLayout::Multi ? s.UserColumnVisibleMulti : s.UserColumnVisibleSingle;
}

}  // namespace

QStringList LanguageCodes(const QString& appDir) {
  QStringList codes;
  for (const QFileInfo& f : QDir(appDir).entryInfoList({QStringLiteral("*.lng")}, QDir::Files)) {
    const QString name = f.fileName();
    if (name.size() == 6 && IsCapital(name[0]) && IsCapital(name[1]) && name.endsWith(QLatin1String(".lng")))
      codes << name.left(2);
  }
  std::sort(codes.begin(), codes.end());
  return codes;
}

TColumnMap CurrentColumnMap(const TWorkspace& ws) {
  const TViewLayout layout = ws.Layout();
  const TAppSettings& s = ws.Settings;
  return TColumnMap::FromList(layout == TViewLayout::Multi ? s.UserColumnsMulti : s.UserColumnsSingle,
                              Visible(s, layout), ws.RxFunctions.SingleRelay);
}

TAppSetupValues AppSetupValues(const TWorkspace& ws) {
  const TAppSettings& s = ws.Settings;
  const bool multi = ws.Layout() == TViewLayout::Multi;
  TAppSetupValues v;
  v.Languages = LanguageCodes(ws.AppDir);
  v.Language = s.Language;
  v.Backup = s.Backup;
  v.Welcome = s.Welcome;
  v.FindLast = s.FindLast;
  v.SoundSpeaker = s.SoundSpeaker;
  v.SoundCard = s.SoundCard;
  v.Beep = s.Beep;
  const TColumnMap map = CurrentColumnMap(ws);
  v.Columns = FileViewHeader(map, s.UserColumnNames, ws.LanguageTable);
  v.SortCol = multi ? s.SortColMulti : s.SortColSingle;
  v.SortUp = multi ? s.SortUpMulti : s.SortUpSingle;
  for (int k = 0; k < 5; ++k) {
    const int g = map.FirstPosition(kind::kUserNumber + k);
    v.UserColumnItems[k] = g >= 0 && g < map.Count() ? g : -1;
  }
  v.UserColumnNames = s.UserColumnNames;
  v.UserColumnVisible = Visible(s, ws.Layout());
  v.BatteryMonitorLevel = s.BatteryMonitorLevel;
  v.HistoryMonitorLevel = s.HistoryMonitorLevel;
  v.HistoryLength = s.HistoryLength;
  v.MonitorFont = s.MonitorFont;
  v.StartDownload = s.StartDownload;
  v.StartOnline = s.StartOnline;
  v.StartMonitor = s.StartMonitor;
  v.OpenDataFile = s.OpenDataFile;
  v.OpenMonitorFile = s.OpenMonitorFile;
  v.OpenDataPath = s.OpenDataPath;
  v.OpenMonitorPath = s.OpenMonitorPath;
  return v;
}

std::optional<kvx::TRefusal> CheckStorable(const QString& text, const char* control, int refusal) {
  if (kvx::LineStorable(text)) return std::nullopt;
  return kvx::TRefusal{QLatin1String(control), refusal};
}

std::optional<kvx::TRefusal> CheckAppSetup(const TAppSetupValues& v) {
  for (int k = 0; k < 5; ++k)
    if (auto r = CheckStorable(v.UserColumnNames[k], kCaptionEdits[k], kvx::txt::kEditCharNotStorable))
      return r;
  if (auto r = CheckStorable(v.OpenDataPath, "DataEdit", kvx::txt::kNameNotInCodePage)) return r;
  return CheckStorable(v.OpenMonitorPath, "MonitorEdit", kvx::txt::kNameNotInCodePage);
}

void TAppSetupCommand::MenuAppSetupClick() {
  TWorkspace& ws = shell_.Workspace;
  TAppSettings& s = ws.Settings;
  TAppSetupValues v = AppSetupValues(ws);
  if (!window_.RunAppSetup(v)) return;

  const TViewLayout layout = ws.Layout();
  const bool multi = layout == TViewLayout::Multi;
  int sortCol = v.SortCol;
  (multi ? s.SortUpMulti : s.SortUpSingle) = v.SortUp;
  s.FindLast = v.FindLast;
  s.Welcome = v.Welcome;
  s.Backup = v.Backup;
  s.SoundCard = v.SoundCard;
  s.SoundSpeaker = v.SoundSpeaker;
  s.Beep = v.Beep;
  window_.SetSoundOutputs(s.SoundCard, s.SoundSpeaker);
  s.StartDownload = v.StartDownload;
  s.StartOnline = v.StartOnline;
  s.StartMonitor = v.StartMonitor;
  s.OpenDataFile = v.OpenDataFile;
  s.OpenMonitorFile = v.OpenMonitorFile;
  s.OpenMonitorPath = v.OpenMonitorPath;
  s.OpenDataPath = v.OpenDataPath;
  s.MonitorFont = v.MonitorFont;
  s.UserColumnNames = v.UserColumnNames;

  // Shown and hidden columns move in the stored map of the current layout, the sort column with its
  // column; the map is stored with the flags, so that the change holds without an open data file too.
  std::array<bool, 5>& visible = Visible(s, layout);
  const bool visibilityChanged = visible != v.UserColumnVisible;
  TColumnMap map = CurrentColumnMap(ws);
  for (int k = 0; k < 5; ++k) {
    if (v.UserColumnVisible[k] == visible[k]) continue;
    const int column = kind::kUserNumber + k;
    const int from = map.FirstPosition(column);
    const int to = visible[k] ? map.Count() - 1 : map.Count();
    const bool moved = visible[k] ? map.HideColumn(column, sortCol) : map.ShowColumn(column, sortCol);
    if (moved && ws.DataFile.DataFileOpen && from != to && to < TColumnMap::kPositions)
      window_.FileViewColumnMoved(from, to);
  }
  visible = v.UserColumnVisible;
  (multi ? s.SortColMulti : s.SortColSingle) = sortCol;

  s.BatteryMonitorLevel = v.BatteryMonitorLevel;
  s.HistoryMonitorLevel = v.HistoryMonitorLevel;
  s.HistoryLength = v.HistoryLength;
  window_.TruncateHistory(s.HistoryLength);
  if (v.HistoryClear) window_.ClearHistoryFile();

  if (ws.DataFile.DataFileOpen || visibilityChanged) shell_.SettingsFile.StoreColumnMap(map);
  window_.CollectSettings(s);
  // Still under the old language, so that a caption equal to its old default follows the new language.
  shell_.SettingsFile.SaveSettings();

  // The setting changes only with a language that loaded.
  if (!v.Language.isEmpty() && v.Language != s.Language && shell_.LoadLanguage(v.Language)) {
    s.Language = v.Language;
    ws.RxFunctions.FileName = ws.RxFncFileName;
  }
  window_.RefreshViews();
  window_.RefreshMonitorGrids();
}
