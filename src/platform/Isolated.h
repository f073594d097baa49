#pragma once

#include <QByteArray>
#include <chrono>
#include <functional>
#include <optional>

namespace kvx {

// How far work run by RunIsolated may go before it is ended.
struct TIsolationLimits {
  // Processor time; the kernel ends the work when it is used up.
  int CpuSeconds = 2;
  // Time on the clock, for work that waits instead of computing.
  std::chrono::milliseconds Wall{5000};
  // Memory the work may take beyond what the process held when it began.
  qint64 ExtraMemoryBytes = 512LL * 1024 * 1024;
  // Bytes the work may hand back.
  qint64 MaxResultBytes = 96LL * 1024 * 1024;
};

// Runs `work` in a copy of this process (fork without exec) and returns the
// bytes it gave back. Meant for libraries that read untrusted files and may
// crash, loop or allocate without end: nothing on `nullopt` - a crash, an
// exit, a limit passed, a result too large - reaches this process. The copy
// writes no files and leaves no core; what it prints goes nowhere.
//
// Whatever `work` uses must be ready before the call (libraries loaded,
// plugins found): the copy has only the calling thread, and a lock that
// another thread held at the fork stays held there. Blocks the caller until
// the work is over.
std::optional<QByteArray> RunIsolated(const std::function<QByteArray()>& work,
                                      const TIsolationLimits& limits = {});

}  // namespace kvx
