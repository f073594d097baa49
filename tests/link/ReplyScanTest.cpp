#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
      EXPECT_EQ(scan.Wants(), 0);
      EXPECT_FALSE(scan.Take(':'));
      EXPECT_EQ(scan.Reply().toStdString(), c.reply);
    }

    // Given as many bytes at once as it wants, it takes every one of them
    // and ends on the same byte: a reader that takes that many from the
    // link leaves what follows the reply for the next one.
    TReplyScan batch(c.count, c.drop);
    std::size_t given = 0;
    bool more = true;
    while (more && given < c.bytes.size()) {
      const std::size_t n =
          std::min<std::size_t>(static_cast<std::size_t>(batch.Wants()), c.bytes.size() - given);
      ASSERT_GT(n, 0u);
      for (std::size_t i = 0; i < n; ++i) {
        more = batch.Take(static_cast<std::uint8_t>(c.bytes[given + i]));
        EXPECT_TRUE(more || i + 1 == n) << "byte " << given + i << " of " << given + n << " was not taken";
      }
      given += n;
    }
    EXPECT_EQ(given, c.taken);
    EXPECT_EQ(batch.Result(), c.result);
    EXPECT_EQ(batch.Reply().toStdString(), c.reply);

    // The same, each time's bytes given in one call.
    TReplyScan whole(c.count, c.drop);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    std::size_t at = 0;
    while (at < c.bytes.size() && whole.Wants() > 0) {
      const std::size_t n =
          std::min<std::size_t>(static_cast<std::size_t>(whole.Wants()), c.bytes.size() - at);
      whole.Take(bytes + at, static_cast<qsizetype>(n));
      at += n;
    }
    EXPECT_EQ(at, c.taken);
    EXPECT_EQ(whole.Result(), c.result);
    EXPECT_EQ(whole.Reply().toStdString(), c.reply);
  }
}

// A reader hands over a whole read at once. Within one block the bytes
// before the ':' are skipped, the ':' starts the reply wherever it falls,
// the dropped letters after it leave no gap, and the bound stops the
// block part way; bytes past what the reply wants are not taken.
TEST(ReplyScan, ABlockIsTakenAsItsBytesOneAtATime) {
  struct BlockCase {
    const char* name;
    qsizetype count;
    bool drop;
    std::vector<std::string> blocks;
    bool more;  // after the last block
    int result;
    std::string reply;
  };
  const BlockCase cases[] = {
      {"the colon in the middle of a block", 5, false, {"xy:AB", "CD"}, false, 0, ":ABCD"},
      {"the colon last in a block", 4, false, {"\r\n:", "ABC"}, false, 0, ":ABC"},
      {"wake-ups and notices after the colon of the same block", 4, true, {"U:ARBU", "C"}, false, 0, ":ABC"},
      {"a notice before the colon is skipped, one after it kept", 3, false, {"R:RA"}, false, 0, ":RA"},
      {"bytes after the reply in its block are not taken", 3, false, {":AB:CD"}, false, 0, ":AB"},
      {"a block that stops short", 6, true, {"::U", "AB"}, true, 2, "::AB"},
      {"a block past the bound without a colon", 5, false, {std::string(5000, '7')}, false, 1, ""},
      {"the bound ends it part way through the dropped letters",
       5,
       true,
       {std::string(100, 'x') + ":A", std::string(5000, 'U')},
       false,
       2,
       ":A"},
      {"the bound is counted across blocks",
       5,
       false,
       {std::string(TReplyScan::kMostBytes - 1, '0'), "0:ABCD"},
       false,
       1,
       ""},
      {"the last byte within the bound is the colon",
       2,
       false,
       {std::string(TReplyScan::kMostBytes - 1, '0'), ":A"},
       false,
       2,
       ":"},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    TReplyScan scan(c.count, c.drop);
    bool more = true;
    for (const std::string& block : c.blocks) {
      ASSERT_TRUE(more) << "a block came after the reply wanted no more";
      more = scan.Take(reinterpret_cast<const std::uint8_t*>(block.data()),
                       static_cast<qsizetype>(block.size()));
    }
    EXPECT_EQ(more, c.more);
    EXPECT_EQ(scan.Result(), c.result);
    EXPECT_EQ(scan.Reply().toStdString(), c.reply);
    if (!more) {
      EXPECT_EQ(scan.Wants(), 0);
      EXPECT_FALSE(scan.Take(reinterpret_cast<const std::uint8_t*>("::"), 2));
      EXPECT_EQ(scan.Reply().toStdString(), c.reply);
    }
  }
}

}  // namespace
