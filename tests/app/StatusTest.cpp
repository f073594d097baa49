#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "ShellWorld.h"

namespace {

using kvx::test::FakeWindow;

TEST(Status, RequestsCoalesceAndNoneIsLost) {
  FakeWindow window;
  TStatus status(window);
  for (int i = 0; i < 100; ++i) status.RequestRefresh();
  EXPECT_EQ(window.refreshes, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.refreshes, 1);

  // A request made during a refresh gives exactly one more.
  struct Requesting : FakeWindow {
    TStatus* status = nullptr;
    void ApplyStatus(const TStatusView& view) override {
      FakeWindow::ApplyStatus(view);
      if (refreshes == 1) status->RequestRefresh();
    }
  } inner;
  TStatus second(inner);
  inner.status = &second;
  second.RequestRefresh();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(inner.refreshes, 2);
  EXPECT_FALSE(second.Pending());
}

TEST(Status, TheStopGivesOneLastRefresh) {
  FakeWindow window;
  TStatus status(window);
  status.StopRequested = true;
  status.RequestRefresh();
  QCoreApplication::processEvents();
  status.RequestRefresh();
  QCoreApplication::processEvents();
  EXPECT_EQ(window.refreshes, 1);
  EXPECT_TRUE(status.Stopped());
}

TEST(Status, ARefreshRunsInsideAModalLoop) {
  FakeWindow window;
  TStatus status(window);
  QEventLoop loop;
  QTimer::singleShot(0, [&] {
    status.RequestRefresh();
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
  });
  loop.exec();
  EXPECT_EQ(window.refreshes, 1);
}

TEST(Status, FromStateToPanelsMarkersAndCommands) {
  struct Row {
    const char* name;
    TStatusInput in;
    std::array<const char*, 5> panels;
    bool memoryMarked, userMarked;
    std::optional<bool> monitorMarked, editing;
  };
  auto in = [](auto&& set) {
    TStatusInput i;
    i.ConnectionText = "COM1 9600";
    i.DeviceDescription = "MK1 receiver";
    i.DataFilePath = "/d/a.kvt";
    i.SavedText = "Saved";
    set(i);
    return i;
  };
  const Row rows[] = {
      {.name = "nothing",
       .in = in([](auto&) {}),
       .panels = {"", "COM1 9600", "", "", ""},
       .memoryMarked = false,
       .userMarked = false,
       .monitorMarked = std::nullopt,
       .editing = false},
      {.name = "logged in, memory changed",
       .in = in([](auto& i) { i.LoggedIn = i.MemoryChanged = true; }),
       .panels = {"MK1 receiver", "COM1 9600", "", "", ""},
       .memoryMarked = true,
       .userMarked = false,
       .monitorMarked = std::nullopt,
       .editing = true},
      {.name = "changed memory but logged out",
       .in = in([](auto& i) { i.MemoryChanged = true; }),
       .panels = {"", "COM1 9600", "", "", ""},
       .memoryMarked = false,
       .userMarked = false,
       .monitorMarked = std::nullopt,
       .editing = false},
      {.name = "online",
       .in = in([](auto& i) { i.LoggedIn = i.Online = true; }),
       .panels = {"MK1 receiver", "COM1 9600", "On-line", "", ""},
       .memoryMarked = false,
       .userMarked = false,
       .monitorMarked = std::nullopt,
       .editing = true},
      {.name = "online, a reception's read tried again",
       .in = in([](auto& i) {
         i.LoggedIn = i.Online = true;
         i.ReceptionRetries = 3;
         i.RetriesText = "Retry";
       }),
       .panels = {"MK1 receiver", "COM1 9600", "Retry", "", ""},
       .memoryMarked = false,
       .userMarked = false,
       .monitorMarked = std::nullopt,
       .editing = true},
      {.name = "file open and saved, File page",
       .in = in([](auto& i) {
         i.DataFileOpen = true;
         i.ActivePage = kvx::kUserPage;
       }),
       .panels = {"", "COM1 9600", "", "Saved", "/d/a.kvt"},
       .memoryMarked = false,
       .userMarked = false,
       .monitorMarked = std::nullopt,
       .editing = true},
      {.name = "file changed",
       .in = in([](auto& i) {
         i.DataFileOpen = true;
         i.FileSaved = false;
       }),
       .panels = {"", "COM1 9600", "", "", "/d/a.kvt"},
       .memoryMarked = false,
       .userMarked = true,
       .monitorMarked = std::nullopt,
       .editing = false},
      {.name = "File page without a file",
       .in = in([](auto& i) { i.ActivePage = kvx::kUserPage; }),
       .panels = {"", "COM1 9600", "", "", ""},
       .memoryMarked = false,
       .userMarked = false,
       .monitorMarked = std::nullopt,
       .editing = false},
      {.name = "History page",
       .in = in([](auto& i) { i.LoggedIn = true, i.ActivePage = kvx::kHistoryPage; }),
       .panels = {"MK1 receiver", "COM1 9600", "", "", ""},
       .memoryMarked = false,
       .userMarked = false,
       .monitorMarked = std::nullopt,
       .editing = false},
      {.name = "Battery page",
       .in = in([](auto& i) { i.DataFileOpen = true, i.ActivePage = kvx::kBatteryPage; }),
       .panels = {"", "COM1 9600", "", "Saved", "/d/a.kvt"},
       .memoryMarked = false,
       .userMarked = false,
       .monitorMarked = std::nullopt,
       .editing = false},
      {.name = "Monitoring page with unsaved content",
       .in = in([](auto& i) {
         i.ActivePage = kvx::kMonitorPage;
         i.MonitorHasContent = true;
         i.MonitorSaved = false;
       }),
       .panels = {"", "COM1 9600", "", "", ""},
       .memoryMarked = false,
       .userMarked = false,
       .monitorMarked = true,
       .editing = true},
      {.name = "saved monitoring content",
       .in = in([](auto& i) { i.MonitorHasContent = true; }),
       .panels = {"", "COM1 9600", "", "", ""},
       .memoryMarked = false,
       .userMarked = false,
       .monitorMarked = false,
       .editing = false},
      {.name = "monitoring mode leaves the commands",
       .in = in([](auto& i) { i.LoggedIn = i.Online = i.MessagesPanelVisible = true; }),
       .panels = {"MK1 receiver", "COM1 9600", "On-line", "", ""},
       .memoryMarked = false,
       .userMarked = false,
       .monitorMarked = std::nullopt,
       .editing = std::nullopt},
      {.name = "page out of range",
       .in = in([](auto& i) { i.ActivePage = 7; }),
       .panels = {"", "COM1 9600", "", "", ""},
       .memoryMarked = false,
       .userMarked = false,
       .monitorMarked = std::nullopt,
       .editing = false},
  };
  for (const Row& r : rows) {
    const TStatusView v = ComputeStatus(r.in);
    for (int p = 0; p < 5; ++p)
      EXPECT_EQ(v.Panels[p], QString::fromUtf8(r.panels[p])) << r.name << " panel " << p;
    EXPECT_EQ(v.MemoryMarked, r.memoryMarked) << r.name;
    EXPECT_EQ(v.UserMarked, r.userMarked) << r.name;
    EXPECT_EQ(v.MonitorMarked, r.monitorMarked) << r.name;
    EXPECT_EQ(v.EditingEnabled, r.editing) << r.name;
  }
}

TEST(Status, WorkspaceChangesReachTheRefresh) {
  kvx::test::ShellWorld w;
  w.Start();
  QCoreApplication::processEvents();
  const int before = w.window.refreshes;
  w.ws.Link.LoggedIn = true;
  w.ws.Changed();
  w.ws.Changed();
  QCoreApplication::processEvents();
  EXPECT_EQ(w.window.refreshes, before + 1);
}

}  // namespace
