/*
 * Replaces the C library's getaddrinfo for the test program. Names ending in ".slow.test" fail
 * with EAI_NONAME, and while HoldSlowLookups is in force they first block on the shared mutex and
 * condition variable. Each blocked lookup counts itself in running so that a test can see it has
 * begun. Every other name goes on to the next getaddrinfo that dlsym finds.
 */
#include "SlowResolver.h"

#include <dlfcn.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

std::mutex mu;
std::condition_variable released;
bool holding = false;
int running = 0;

bool IsSlow(const char* name) {
  static const char suffix[] = ".slow.test";
  const size_t n = name ? std::strlen(name) : 0;
  // sizeof counts the terminating zero, hence the -1. For example, "a.slow.test" (11 chars) is
  // compared from offset 1. A null name or one shorter than the suffix is never slow.
  return n >= sizeof suffix - 1 && std::strcmp(name + n - (sizeof suffix - 1), suffix) == 0;
}

}  // namespace

namespace kvx::test {

void HoldSlowLookups() {
  std::lock_guard lock(mu);
  holding = true;
}

void ReleaseSlowLookups() {
  std::lock_guard lock(mu);
  holding = false;
  released.notify_all();
}

int SlowLookupsRunning() {
  std::lock_guard lock(mu);
  return running;
}

}  // namespace kvx::test

// Exported from the test program (see CMakeLists.txt), so that the socket
// library, loaded later, calls this one.
extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
  if (IsSlow(node)) {
    std::unique_lock lock(mu);
    ++running;
    // The predicate is tested first, so a slow lookup made while nothing is held fails at once.
    // Otherwise it fails after release or after ten seconds, whichever comes first.
    released.wait_for(lock, std::chrono::seconds(10), [] { return !holding; });
    --running;
    return EAI_NONAME;
  }
  using Fn = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  // Resolved once, on the first ordinary lookup. RTLD_NEXT skips this definition and finds the one
  // it hides.
  static const auto next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return next(node, service, hints, res);
}
