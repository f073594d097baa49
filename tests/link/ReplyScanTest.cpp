#include <gtest/gtest.h>

#include <string>

#include "link/ReplyScan.h"

using kvx::TReplyScan;

namespace {

struct ScanCase {
  const char* name;
  qsizetype count;
  bool drop;  // the dump-mode and TCP senders
  std::string bytes;
  int result;         // when no more bytes come
  std::string reply;  // what was kept
  std::size_t taken;  // of the bytes, before the reply wanted no more
};

std::string Times(std::size_t n, const std::string& s) {
  std::string r;
  for (std::size_t i = 0; i < n; ++i) r += s;
  return r;
}

// Every way a wait for a reply can end, told apart without a clock: the
// result is what the bytes that came make of it.
TEST(ReplyScan, TheBytesThatCameGiveTheResult) {
  const ScanCase cases[] = {
      {"nothing came", 5, false, "", 1, "", 0},
      {"complete; what follows stays for the next reader", 5, false, ":ABCDxyz", 0, ":ABCD", 5},
      {"bytes before the colon are no part of it", 5, true, std::string("SS\r\nR\0:ABCD", 11), 0, ":ABCD",
       11},
      {"it stopped short", 5, false, ":AB", 2, ":AB", 3},
      {"no colon among the bytes", 5, false, "0123456789", 1, "", 10},
      {"an R status is taken by the serial sender", 4, false, ":ABR", 0, ":ABR", 4},
      {"an R status is dropped as a notice by the others", 4, true, ":ABR", 2, ":AB", 4},
      {"wake-ups and notices inside the echo", 4, true, ":UARBU C", 0, ":AB ", 7},
      {"digits without end", 5, false, Times(1000, "0123456789"), 1, "", TReplyScan::kMostBytes},
      {"NULs without end", 5, true, std::string(5000, '\0'), 1, "", TReplyScan::kMostBytes},
      {"line ends without end", 5, true, Times(3000, "\r\n"), 1, "", TReplyScan::kMostBytes},
      {"a colon, then wake-ups without end", 5, true, ":" + std::string(5000, 'U'), 2, ":",
       TReplyScan::kMostBytes},
      {"colons without end fill a reply", 5, true, std::string(5000, ':'), 0, ":::::", 5},
  };
  for (const ScanCase& c : cases) {
    SCOPED_TRACE(c.name);
    TReplyScan scan(c.count, c.drop);
    std::size_t taken = 0;
    for (char byte : c.bytes) {
      ++taken;
      if (!scan.Take(static_cast<std::uint8_t>(byte))) break;
    }
    EXPECT_EQ(scan.Result(), c.result);
    EXPECT_EQ(scan.Reply().toStdString(), c.reply);
    EXPECT_EQ(taken, c.taken);
    // A reply that wants no more takes nothing more.
    if (taken < c.bytes.size()) {
      EXPECT_FALSE(scan.Take(':'));
      EXPECT_EQ(scan.Reply().toStdString(), c.reply);
    }
  }
}

}  // namespace
