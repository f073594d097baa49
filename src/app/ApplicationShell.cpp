#include "app/ApplicationShell.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

#include "app/LanguageFile.h"
#include "app/MainWindowShell.h"
#include "platform/MessageBox.h"
#include "platform/Texts.h"
#include "receiver/FileCommands.h"

TApplicationShell::TApplicationShell(TWorkspace& workspace, TMainWindowShell& window)
    : Workspace(workspace),
      Connection(workspace.LanguageTable),
      Receiver(Connection, workspace.LanguageTable),
      SettingsFile(workspace, Connection),
      LibraryNotice(workspace.LanguageTable),
      window_(window) {}

TApplicationShell::~TApplicationShell() = default;

void TApplicationShell::FormCreate(const QString& appDir, const QStringList& arguments) {
  TWorkspace& ws = Workspace;
  ws.Startup.FirstActivation = true;
  ws.Startup.StartupDone = false;
  ws.Link.LoggedIn = false;
  ws.Memory.MemoryDownloaded = false;
  ws.DataFile.DataFileOpen = false;
  ws.DataFile.FileSaved = true;
  ws.Views.MemoryViewEmpty = true;
  ws.Views.FileViewEmpty = true;
  ws.AppDir = QDir::cleanPath(appDir);
  Receiver.AppDir = ws.AppDir;

  ws.Startup.CommandLineFileGiven = false;
  ws.DataFile.DataFilePath.clear();
  if (!arguments.isEmpty() && QFileInfo(arguments.first()).isFile()) {
    ws.DataFile.DataFilePath = arguments.first();
    ws.Startup.CommandLineFileGiven = true;
  }

  // Without its backup folder the program still runs; only the backups fail.
  const QString backup = ws.AppDir + QStringLiteral("/Backup");
  if (!QFileInfo(backup).isDir() && !QDir().mkdir(backup))
    kvx::ShowError(QStringLiteral("Cannot create ") + backup);
  ws.RxFunctions.AppDir = ws.AppDir;
}

bool TApplicationShell::LoadLanguage(const QString& code) {
  if (!::LoadLanguage(Workspace.AppDir, code, Workspace.LanguageTable)) return false;
  UseLoadedLanguage(code);
  return true;
}

void TApplicationShell::UseLoadedLanguage(const QString& code) {
  Workspace.RxFncFileName = RxFncFileName(Workspace.AppDir, code);
  SettingsFile.LoadUserColumnNames();
  window_.ApplyLanguage();
}

bool TApplicationShell::CheckDefinitionFiles() {
  for (const QString& name : {QStringLiteral("Rx.def"), Workspace.RxFncFileName, QStringLiteral("Tx.def")}) {
    if (QFileInfo::exists(Workspace.AppDir + u'/' + name)) continue;
    kvx::ShowError(Workspace.LanguageTable[kvx::txt::kCannotOpen], name);
    return false;
  }
  return true;
}

void TApplicationShell::FormShow() {
  TWorkspace& ws = Workspace;
  TAppSettings& s = ws.Settings;
  s.Language = SettingsFile.ReadLanguage();
  const std::optional<QString> language = LoadStartLanguage(ws.AppDir, s.Language, ws.LanguageTable);
  if (!language) {
    window_.CloseMainWindow();
    return;
  }
  s.Language = *language;
  UseLoadedLanguage(s.Language);
  if (!CheckDefinitionFiles()) {
    window_.CloseMainWindow();
    return;
  }
  SettingsFile.LoadSettings();
  SettingsFile.LoadColumnMap();
  window_.ApplySettings(s);

  StatusThread = std::make_unique<TStatus>(window_);
  QObject::connect(&ws, &TWorkspace::changed, StatusThread.get(), &TStatus::RequestRefresh);
  StatusThread->RequestRefresh();

  ws.RxFunctions.FileName = ws.RxFncFileName;
  window_.LoadLists();
  window_.ShareLanguageTable();
  window_.InitMonitor();
  window_.EnableCommCommands();
  ws.Startup.StartupDone = true;

  if (s.Welcome && !ws.Startup.CommandLineFileGiven) {
    // The panel waits for the main window's first paint only when nothing else of the start can come
    // up before that: the windows and messages of the start-up files and actions find it shown.
    const bool more =
        s.OpenDataFile || s.OpenMonitorFile || s.StartDownload || s.StartOnline || s.StartMonitor;
    window_.ShowWelcome(!more);
  }
  if (s.OpenDataFile && !ws.Startup.CommandLineFileGiven) {
    // A configured file that does not exist keeps its path, so that it is
    // offered as the last file again.
    ws.DataFile.DataFilePath = s.OpenDataPath;
    if (!s.OpenDataPath.isEmpty() && QFileInfo(s.OpenDataPath).isFile()) OpenStartupDataFile(s.OpenDataPath);
  }
  if (s.OpenMonitorFile) window_.OpenMonitorFile(s.OpenMonitorPath);
  if (ws.Startup.CommandLineFileGiven) OpenStartupDataFile(ws.DataFile.DataFilePath);
  RequestRefresh();
}

void TApplicationShell::OpenStartupDataFile(const QString& path) {
  TWorkspace& ws = Workspace;
  ws.DataFile.DataFilePath = path;
  if (!OpenDataFile(path)) ws.DataFile.DataFilePath.clear();
  ws.Changed();
}

bool TApplicationShell::OpenDataFile(const QString& path) {
  TWorkspace& ws = Workspace;
  kvx::DataContext ctx = ws.Context(Receiver.Device, Receiver.Image, Receiver.EncodedImage);
  if (!kvx::SwitchToDataFile(
          ctx,
          {ws.Link.LoggedIn, ws.Memory.MemoryDownloaded, ws.DataFile.DataFileOpen, ws.DataFile.FileSaved,
           ws.Memory.MemoryChanged, ws.DataFile.DataFilePath, ws.Memory.Uploadable},
          path))
    return false;
  ws.Changed();
  window_.RefreshUserInfo();
  window_.RefreshViews();
  window_.LoadFileViewWidths();
  window_.ShowPage(kvx::kUserPage);
  return true;
}

void TApplicationShell::FormActivate() {
  window_.FocusStartWindows();
  TWorkspace& ws = Workspace;
  if (!ws.Startup.FirstActivation) return;
  ws.Startup.FirstActivation = false;
  const TAppSettings& s = ws.Settings;
  if (s.StartDownload && !ws.Startup.CommandLineFileGiven) window_.MenuDownloadClick();
  if (s.StartOnline && !ws.Startup.CommandLineFileGiven) window_.MenuOnlineClick();
  if (s.StartMonitor && !ws.Startup.CommandLineFileGiven) window_.MenuMonitorClick();
}

void TApplicationShell::FormClose() {
  TWorkspace& ws = Workspace;
  if (!ws.Startup.StartupDone) return;
  window_.CollectSettings(ws.Settings);
  SettingsFile.SaveSettings();
  if (ws.Link.LoggedIn) SettingsFile.SaveMemoryViewWidths(window_.MemoryViewWidths());
  if (ws.DataFile.DataFileOpen) SettingsFile.SaveFileViewWidths(window_.FileViewWidths());
  window_.Logout();
  if (StatusThread) {
    StatusThread->StopRequested = true;
    StatusThread->RequestRefresh();
  }
}

void TApplicationShell::FormDestroy() { StatusThread.reset(); }

void TApplicationShell::MenuExitClick() { window_.CloseMainWindow(); }

void TApplicationShell::PageControlChange() {
  RequestRefresh();
  window_.ClosePickHint();
}

void TApplicationShell::RequestRefresh() {
  if (StatusThread) StatusThread->RequestRefresh();
}
