/*
 * Tests that TLibraryNotice names each missing library once for as long as one notice object
 * exists. ReportMissingLibrary gets TMissingLibrary records, and each shown text is built from the
 * numbered language table: an entry chosen by the library's use, then the format name and file
 * when a format is given, otherwise the file alone. Notices arrive through posted events, so
 * Report flushes the event queue before the recorder is checked.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/LibraryNotice.h"
#include "support/MessageRecorder.h"
#include "support/NumberedLanguage.h"
#include "support/QtPrint.h"

using kvx::TLibraryUse;
using kvx::TMissingLibrary;

namespace {

// Two records have no format name, and their messages show the file alone.
const TMissingLibrary kJpeg{"libjpeg.so.62", "JPEG", TLibraryUse::Pictures};
const TMissingLibrary kSndFile{"libsndfile.so.1", "WAV", TLibraryUse::Sounds};
const TMissingLibrary kAlsa{"libasound.so.2", {}, TLibraryUse::Sounds};
const TMissingLibrary kPrint{"/opt/korvenix/libkvprint.so", {}, TLibraryUse::Printing};

// sendPostedEvents delivers queued notices, so they reach the recorder before the test inspects
// it.
void Report(std::initializer_list<TMissingLibrary> missing) {
  for (const TMissingLibrary& m : missing) kvx::ReportMissingLibrary(m);
  QCoreApplication::sendPostedEvents();
}

}  // namespace

// A library is named once per run however often it is needed; a new run
// names it again, and without a notice no box is shown.
TEST(LibraryNotice, EachLibraryIsToldOncePerRun) {
  kvx::test::MessageRecorder messages;
  const PopisType texts = kvx::test::NumberedLanguage();
  {
    TLibraryNotice notice(texts);
    // Eight reports of four libraries give four messages, in the order each library first appears.
    // Both sound libraries are listed, so duplicates are dropped by library rather than by use.
    Report({kJpeg, kJpeg, kAlsa, kSndFile, kPrint, kAlsa, kJpeg, kPrint});
    EXPECT_EQ(messages.Texts(),
              QStringList({"T301 - JPEG, libjpeg.so.62", "T302 - libasound.so.2",
                           "T302 - WAV, libsndfile.so.1", "T306 - /opt/korvenix/libkvprint.so"}));
  }
  messages.Clear();
  {
    // A new notice object starts with no library named, so JPEG is reported again.
    TLibraryNotice next(texts);
    Report({kJpeg});
    EXPECT_EQ(messages.Texts(), QStringList({"T301 - JPEG, libjpeg.so.62"}));
  }
  messages.Clear();
  // With no notice object alive, a report shows no box at all.
  Report({kJpeg});
  EXPECT_TRUE(messages.Texts().isEmpty());
}
