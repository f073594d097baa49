#include <gtest/gtest.h>

#include <QCoreApplication>
#include <thread>

#include "platform/GuiThread.h"
#include "platform/LateLibrary.h"

using namespace kvx;

// Whichever thread needed the library, the handler runs on the GUI thread,
// and only once the caller's work is over: from the event loop.
TEST(LateLibrary, AMissingLibraryIsToldLaterOnTheGuiThread) {
  struct Told {
    QString library;
    bool onGuiThread;
    bool operator==(const Told&) const = default;
  };
  QList<Told> told;
  const MissingLibraryHandler previous = SetMissingLibraryHandler([&told](const TMissingLibrary& m) {
    told.append({m.Library, OnGuiThread()});
  });
  ReportMissingLibrary({"libpictures.so.1", "JPEG", TLibraryUse::Pictures});
  std::thread([] { ReportMissingLibrary({"libsounds.so.2", {}, TLibraryUse::Sounds}); }).join();
  EXPECT_TRUE(told.isEmpty());
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(told, (QList<Told>{{"libpictures.so.1", true}, {"libsounds.so.2", true}}));
  SetMissingLibraryHandler(previous);
}
