#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/Isolated.h"

using kvx::RunIsolated;
using kvx::TIsolationLimits;

namespace {

// Tight limits, so that work that goes wrong ends soon. Work that is to
// come back whole has all the time on the clock it may need on a busy
// machine; other work ends soon by one limit or another (under the address
// sanitizer, whose report of the memory limit may never end, by the clock).
TIsolationLimits Tight(bool wholeResult) {
  TIsolationLimits limits;
  limits.CpuSeconds = 1;
  limits.Wall = std::chrono::seconds(wholeResult ? 120 : 2);
  limits.ExtraMemoryBytes = 64LL * 1024 * 1024;
  limits.MaxResultBytes = 1024;
  return limits;
}

}  // namespace

// Whatever the work does wrong, the caller gets nothing and goes on; only
// a result handed back whole counts.
TEST(Isolated, OnlyAWholeResultComesBackWhateverTheWorkDoes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("written");
  struct Case {
    const char* name;
    std::function<QByteArray()> work;
    std::optional<QByteArray> result;
  };
  const Case cases[] = {
      {"gives bytes back", [] { return QByteArray("picture\0bytes", 13); }, QByteArray("picture\0bytes", 13)},
      {"gives nothing back", [] { return QByteArray(); }, QByteArray()},
      {"gives the most it may", [] { return QByteArray(1024, 'x'); }, QByteArray(1024, 'x')},
      {"gives too much", [] { return QByteArray(1025, 'x'); }, std::nullopt},
      {"crashes",
       []() -> QByteArray {
         std::raise(SIGSEGV);
         return "after";
       },
       std::nullopt},
      {"aborts", []() -> QByteArray { std::abort(); }, std::nullopt},
      {"ends the process with success before its result", []() -> QByteArray { _exit(0); }, std::nullopt},
      {"ends the process with a failure", []() -> QByteArray { _exit(3); }, std::nullopt},
      {"throws", []() -> QByteArray { throw std::runtime_error("no picture"); }, std::nullopt},
      {"computes without end",
       []() -> QByteArray {
         volatile unsigned spins = 0;
         for (;;) spins = spins + 1;
       },
       std::nullopt},
      // Blocks of a megabyte: each takes address space of its own, also
      // under the address sanitizer's allocator.
      {"allocates without end",
       []() -> QByteArray {
         std::vector<char*> blocks;
         for (;;) blocks.push_back(new char[1024 * 1024]);
       },
       std::nullopt},
      {"waits without end",
       []() -> QByteArray {
         for (;;) pause();
       },
       std::nullopt},
      {"writes a file",
       [&file]() -> QByteArray {
         const int fd = open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT, 0600);
         return fd >= 0 && write(fd, "x", 1) == 1 ? "wrote" : "refused";
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunIsolated(c.work, Tight(c.result.has_value())), c.result) << c.name;
  }
  // Only the caller went on: an exception leaving the work did not unwind
  // into the copy of this test, whose end would have removed the folder.
  EXPECT_TRUE(QFileInfo::exists(file));
  EXPECT_EQ(QFileInfo(file).size(), 0);
}
