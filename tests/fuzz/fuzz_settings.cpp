// Any text as VarnelProj.ini, read and used as the program uses it: the
// settings are loaded, the record views of one layout are built with the
// stored column maps, widths and sort columns (a header click and a column
// move included), the battery list and the history take receptions with the
// stored levels, sort columns and length, and the program saves. Nothing
// ends the program, every row of the views covers its header, and what was saved
// reads back as the same settings.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzLanguage.h"
#include "app/LanguageFile.h"
#include "app/RecordViews.h"
#include "app/SettingsFile.h"
#include "link/Komunikace.h"
#include "monitor/Batt.h"
#include "monitor/History.h"
#include "monitor/UserColumns.h"
#include "platform/IniFile.h"
#include "receiver/RxDef.h"

namespace {

// The two record view grids as plain values.
class Views : public TRecordViewsWindow {
 public:
  struct View {
    bool shown = false;
    TGridRows rows;
    std::vector<int> widths;
    int row = 1;
  };

  View& Of(TRecordView v) { return views_[v == TRecordView::Memory ? 0 : 1]; }
  const View& Of(TRecordView v) const { return views_[v == TRecordView::Memory ? 0 : 1]; }

  void BeginRebuild() override {}
  void EndRebuild() override {}
  void ShowWorking(const QString&) override {}
  void HideWorking() override {}
  bool ViewShown(TRecordView v) const override { return Of(v).shown; }
  void ShowView(TRecordView v, const TGridRows& rows, const std::vector<int>& widths) override {
    for (const QStringList& cells : rows.Cells)
      if (cells.size() < rows.Header.size()) std::abort();
    View& view = Of(v);
    view.shown = true;
    view.rows = rows;
    if (!widths.empty()) view.widths = widths;
    view.widths.resize(rows.Header.size(), kvx::kFitColumnWidth);
    view.row = std::min<int>(view.row, static_cast<int>(rows.Cells.size()));
  }
  void HideView(TRecordView v) override { Of(v).shown = false; }
  std::vector<int> ViewWidths(TRecordView v) const override { return Of(v).widths; }
  const TGridRows& ViewRows(TRecordView v) const override { return Of(v).rows; }
  int CurrentRow(TRecordView v) const override { return Of(v).row; }
  void SetCurrentRow(TRecordView v, int row) override { Of(v).row = row; }

 private:
  std::array<View, 2> views_;
};

QString g_appDir;
PopisType* g_language = nullptr;

// A program's state as start-up leaves it, with the settings file read.
struct Program {
  Program() : connection(ws.LanguageTable), settings(ws, connection) {
    ws.AppDir = g_appDir;
    ws.LanguageTable = *g_language;
    ws.RxFunctions.AppDir = g_appDir;
    ws.RxFunctions.FileName = QStringLiteral("RxFncUS.def");
    ws.Settings.Language = settings.ReadLanguage();
    settings.LoadUserColumnNames();
    settings.LoadSettings();
    settings.LoadColumnMap();
  }
  TWorkspace ws;
  TKomunikace connection;
  TSettingsFile settings;
};

// The two models of the shipped Rx.def that the views show in their two
// layouts.
const TDevice& Model(TViewLayout layout) {
  static const std::array<TDevice, 2> models = [] {
    std::array<TDevice, 2> m;
    m[0].Model = QStringLiteral("MK8TRA-S");
    m[1].Model = QStringLiteral("TRAKOV-S");
    for (TDevice& d : m)
      if (!ReadRxDef(g_appDir, d, *g_language)) std::abort();
    return m;
  }();
  return models[layout == TViewLayout::Multi ? 1 : 0];
}

// Records at a few positions of `device`, the others empty.
TRecords Records(const TDevice& device) {
  TRecords records(device.Positions + 1);
  for (int p = 0; p <= device.Positions; ++p) records[p].Position = p;
  for (int p : {1, 2, 5}) {
    if (p > device.Positions) break;
    TData& r = records[p];
    r.Empty = false;
    r.Serial = QStringLiteral("0%1A3C").arg(p);
    r.Buttons = QStringLiteral("3");
    r.Function = QStringLiteral("01");
    r.Channels = QStringLiteral("03");
    r.Time = QStringLiteral("0A");
    r.UserID = p;
    r.User[0] = QStringLiteral("user %1").arg(p);
  }
  return records;
}

// What the views' grids held when their widths were saved.
struct SavedWidths {
  std::vector<int> file;
  std::vector<int> memory;
};

// The record views of `layout` built, sorted by a click, a column moved and
// built again; then the widths saved as the program saves them.
void UseRecordViews(Program& program, TViewLayout layout, SavedWidths& saved) {
  TWorkspace& ws = program.ws;
  const TDevice& device = Model(layout);
  ws.Records = Records(device);
  ws.DataFile.DataFileOpen = true;
  ws.Link.LoggedIn = true;
  Views window;
  TRecordViews views(ws, program.settings, device, window);
  views.RefreshViews();
  if (!ws.RxFunctions.HasTable()) std::abort();
  const int shown = views.ColumnMap().Count();
  if (shown < 0 || shown > TColumnMap::kPositions) std::abort();
  views.HeaderClick(views.SortPair().Column);
  views.ColumnMoved(0, shown - 1);
  views.RefreshViews();
  if (ws.Layout() != layout) std::abort();
  saved.file = window.ViewWidths(TRecordView::File);
  saved.memory = window.ViewWidths(TRecordView::Memory);
  program.settings.SaveFileViewWidths(saved.file);
  program.settings.SaveMemoryViewWidths(saved.memory);
}

// The widths of `section` in the settings file start with `widths`.
bool Stored(const QString& section, const std::vector<int>& widths) {
  const kvx::IniFile ini(kvx::SettingsFilePath());
  for (std::size_t c = 0; c < widths.size(); ++c)
    if (ini.ReadInteger(section, QStringLiteral("Col%1").arg(c + 1), -1) != widths[c]) return false;
  return true;
}

void UseLists(Program& program, const QString& folder) {
  const TAppSettings& s = program.ws.Settings;
  const TRecords records = Records(Model(TViewLayout::Single));
  const kvx::TUserColumns columns = kvx::TUserColumns::FromSettings(s, false);
  TBatt battery(*g_language, folder);
  THistory history(*g_language, folder);
  int selected = 0;
  for (const char* code : {"x01A3C0", "x05A3C0", "x77777F"}) {
    for (int n = TBatt::ReceptionCalls(s.BatteryMonitorLevel, true, true); n > 0; --n)
      selected = battery.RecordReception(QLatin1String(code), true, records, s.BatteryMonitorSortCol,
                                         s.BatteryMonitorSortUp, columns, selected);
    if (THistory::TakesReception(s.HistoryMonitorLevel, true, true))
      history.AddReception(QLatin1String(code), QStringLiteral("1"), false, records, s.HistoryLength);
  }
  if (static_cast<int>(history.Items().size()) > std::max(s.HistoryLength, 1)) std::abort();
}

bool SameConnection(const TKomunikace& a, const TKomunikace& b) {
  return a.ConnectionType == b.ConnectionType && a.IPAddress == b.IPAddress && a.IPPort == b.IPPort &&
         a.ComNumber == b.ComNumber && a.ComSpeed == b.ComSpeed && a.DumpRead == b.DumpRead;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  new QCoreApplication(*argc, *argv);
  static QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  static QTemporaryDir program;
  g_appDir = program.path();
  for (const char* name : {"Rx.def", "RxFncUS.def", "Tx.def", "US.lng"})
    if (!QFile::copy(QStringLiteral(KVX_SOURCE_DIR "/data/") + QLatin1String(name),
                     program.filePath(QLatin1String(name))))
      std::abort();
  g_language = new PopisType(FuzzLanguage());
  if (!LoadLanguage(g_appDir, QStringLiteral("US"), *g_language)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = kvx::SettingsFilePath();
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
      std::abort();
  }
  QTemporaryDir lists;
  Program program;
  SavedWidths saved;
  // One layout an input keeps the runs short; the two take turns.
  const TViewLayout layout = size % 2 ? TViewLayout::Multi : TViewLayout::Single;
  UseRecordViews(program, layout, saved);
  UseLists(program, lists.path());
  program.settings.SaveSettings();

  // A fixed grid's column that no window gave a width keeps its default.
  TAppSettings kept = program.ws.Settings;
  for (int g = 0; g < kFixedGridCount; ++g) {
    const std::vector<int> defaults = FixedGridDefaultWidths(static_cast<TFixedGrid>(g));
    std::vector<int>& widths = kept.GridWidths[g];
    for (std::size_t c = 0; c < widths.size() && c < defaults.size(); ++c)
      if (widths[c] == kvx::kFitColumnWidth) widths[c] = defaults[c];
  }
  const Program again;
  if (!(again.ws.Settings == kept) || !SameConnection(again.connection, program.connection)) std::abort();
  if (!Stored(FileViewSection(layout), saved.file) || !Stored(MemoryViewSection(layout), saved.memory))
    std::abort();
  return 0;
}
