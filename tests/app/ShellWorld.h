/*
 * Drives TApplicationShell's start and stop against a fake main window that records what it is
 * asked to do. FakeWindow logs each window command into calls, keeps the last applied settings and
 * status view, and returns preset grid widths. Its CollectSettings swaps fit-marker widths for
 * each fixed grid's defaults before the optional collect hook edits the settings. ShellWorld owns
 * the workspace, the fake window and the shell built over both. Start runs FormCreate on the
 * program folder and then FormShow; Stop runs FormClose, drains pending events and then runs
 * FormDestroy.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/ApplicationShell.h"
#include "app/MainWindowShell.h"
#include "link/Komunikace.h"
#include "platform/GridRows.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "receiver/DataFile.h"
#include "receiver/MemoryCodec.h"
#include "support/ProgramFolder.h"
#include "support/QtPrint.h"

namespace kvx::test {

// The main window as start and stop see it: every call is recorded.
class FakeWindow : public TMainWindowShell {
 public:
  QStringList calls;
  TAppSettings applied;
  // What CollectSettings reports, when set.
  std::function<void(TAppSettings&)> collect;
  // Returned as they are by MemoryViewWidths: seven distinct values, 11 through 17.
  std::vector<int> memWidths{11, 12, 13, 14, 15, 16, 17};
  std::vector<int> fileWidths{21, 22, 23};
  // Counts every ApplyStatus call, while lastStatus keeps only the most recent view.
  int refreshes = 0;
  TStatusView lastStatus;
  // Stays empty until SetEditingEnabled is first called, so no call is told apart from a call with
  // false.
  std::optional<bool> editing;
  TStatusInput input;

  TStatusInput StatusInput() const override { return input; }
  void ApplyStatus(const TStatusView& view) override {
    ++refreshes;
    lastStatus = view;
  }
  void SetEditingEnabled(bool enabled) override { editing = enabled; }
  void ApplyLanguage() override { calls << "ApplyLanguage"; }
  void ApplySettings(const TAppSettings& s) override {
    calls << "ApplySettings";
    applied = s;
  }
  void CollectSettings(TAppSettings& s) override {
    calls << "CollectSettings";
    // A window's grids have widths, their defaults when nothing fitted them.
    for (int g = 0; g < kFixedGridCount; ++g) {
      const auto grid = static_cast<TFixedGrid>(g);
      const std::vector<int> defaults = FixedGridDefaultWidths(grid);
      std::vector<int>& widths = s.Widths(grid);
      // Only columns present in both lists are touched: three widths over two defaults leave the
      // third width as it was.
      for (size_t c = 0; c < widths.size() && c < defaults.size(); ++c)
        if (widths[c] == kvx::kFitColumnWidth) widths[c] = defaults[c];
    }
    // Runs after the defaults are filled in, so the hook sees them and can overwrite them.
    if (collect) collect(s);
  }
  std::vector<int> MemoryViewWidths() const override { return memWidths; }
  std::vector<int> FileViewWidths() const override { return fileWidths; }
  void CloseMainWindow() override { calls << "CloseMainWindow"; }
  void ShowWelcome(bool afterFirstPaint) override {
    calls << (afterFirstPaint ? "ShowWelcome after paint" : "ShowWelcome");
  }
  void FocusStartWindows() override {}
  void ShowPage(kvx::MainPage page) override { calls << QStringLiteral("ShowPage %1").arg(page); }
  void RefreshViews() override { calls << "RefreshViews"; }
  void RefreshUserInfo() override { calls << "RefreshUserInfo"; }
  void LoadFileViewWidths() override { calls << "LoadFileViewWidths"; }
  bool OpenMonitorFile(const QString& path) override {
    calls << "OpenMonitorFile " + QFileInfo(path).fileName();
    return true;
  }
  void EnableCommCommands() override { calls << "EnableCommCommands"; }
  void Logout() override { calls << "Logout"; }
  void MenuDownloadClick() override { calls << "MenuDownloadClick"; }
  void MenuOnlineClick() override { calls << "MenuOnlineClick"; }
  void MenuMonitorClick() override { calls << "MenuMonitorClick"; }
};

// `link` on the simulator's pseudo-terminal `ptyPath`, which `config` maps to COM 5, with short pauses.
inline void UseSimulatorPty(TempConfig& config, TKomunikace& link, const std::string& ptyPath) {
  config.MapPort(5, QString::fromStdString(ptyPath));
  link.ConnectionType = 0;
  link.ComNumber = 5;
  link.ComSpeed = 19200;
  TLinkTiming timing;
  timing.SettleMs = 5;
  timing.RetryPauseMs = 5;
  // A zero close pause lets the port close without waiting.
  timing.ClosePauseMs = 0;
  link.SetTiming(timing);
}

// The shell over a fake window in a program folder.
class ShellWorld : public ProgramFolder {
 public:
  void Start(const QStringList& args = {}) {
    shell.FormCreate(dir.path(), args);
    shell.FormShow();
  }
  void Stop() {
    shell.FormClose();
    // Lets events queued during FormClose run before FormDestroy tears the shell down.
    QCoreApplication::processEvents();
    shell.FormDestroy();
  }

  TWorkspace ws;
  FakeWindow window;
  // Takes ws and window, which are declared above it and so are constructed before it and
  // destroyed after it.
  TApplicationShell shell{ws, window};
};

}  // namespace kvx::test
