#pragma once

#include <functional>

#include "transport/CustomLineSocket.h"

// Returned by WaitUntilReady when the application or the socket's own
// thread is quitting.
constexpr int WaitQuitCode = 12001;

class TCustomSyncSocket : public TCustomLineSocket {
 public:
  explicit TCustomSyncSocket(QObject* Owner = nullptr) : TCustomLineSocket(Owner) {}

  // Keeps messages flowing until Done is set (0) or the application or the
  // thread quits (12001).
  virtual int WaitUntilReady(bool& Done);
  // Clears Done, runs Proc (whose events set Done) and waits.
  virtual int RunAndWait(bool& Done, const std::function<void()>& Proc);
};

namespace kvx {
// Set once the application was asked to quit while its event loop ran (or
// by SetApplicationTerminating); every WaitUntilReady then returns 12001.
bool ApplicationTerminating();
void SetApplicationTerminating(bool Value);
}  // namespace kvx
