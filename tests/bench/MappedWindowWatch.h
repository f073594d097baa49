#pragma once

#include <sys/types.h>

#include <functional>
#include <vector>

struct xcb_connection_t;

// Watches the X display of $DISPLAY for a window of one process to become
// viewable (mapped, and within mapped parents), as a user would first see it.
class MappedWindowWatch {
 public:
  MappedWindowWatch();
  ~MappedWindowWatch();
  MappedWindowWatch(const MappedWindowWatch&) = delete;
  MappedWindowWatch& operator=(const MappedWindowWatch&) = delete;

  // Waits at most `timeoutMs` until the display is open and a window
  // manager runs on it (it names its check window on the root, as window
  // managers of today do).
  bool WaitForWindowManager(int timeoutMs) const;
  // Looks every millisecond until a window whose _NET_WM_PID is `pid` is
  // viewable, among the root's children and theirs (a window manager puts
  // each window into a frame of its own); false after `timeoutMs`.
  bool WaitViewable(pid_t pid, int timeoutMs) const;
  // Looks every millisecond until no window of `pid` is left: the window
  // manager has let them go, and will not take a new window that reuses an
  // id of theirs for one of them.
  bool WaitGone(pid_t pid, int timeoutMs) const;

 private:
  unsigned Atom(const char* name) const;
  bool HasWindowManager() const;
  // The map states of the windows of `pid`.
  std::vector<int> MapStates(pid_t pid) const;
  static bool EveryMillisecond(int timeoutMs, const std::function<bool()>& done);

  xcb_connection_t* connection_ = nullptr;
  unsigned root_ = 0;
  unsigned pidAtom_ = 0;
};
