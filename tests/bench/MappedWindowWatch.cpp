/*
 * Opens one XCB connection to the display and polls it to see whether a window manager has
 * announced itself on the root, and whether a process's windows are viewable or gone. The
 * constructor finds the default screen's root and interns _NET_WM_PID once, and every query shares
 * that connection and root. Both stay 0 when the connection or screen lookup fails, and
 * HasWindowManager then answers false. Each reply is owned by a Reply and freed when it leaves
 * scope, so early returns leak nothing.
 */
#include "MappedWindowWatch.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Owns one malloc'd XCB reply and frees it with std::free. Copying is deleted so that no reply is
// freed twice.
template <typename T>
struct Reply {
  T* p = nullptr;
  explicit Reply(T* reply) : p(reply) {}
  ~Reply() { std::free(p); }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
};

// A failed query_tree gives a null reply and thus no children, not an error.
std::vector<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t window) {
  Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
  if (!tree.p) return {};
  const xcb_window_t* first = xcb_query_tree_children(tree.p);
  return {first, first + xcb_query_tree_children_length(tree.p)};
}

}  // namespace

MappedWindowWatch::MappedWindowWatch() {
  int screen = 0;
  // A null display name makes XCB use $DISPLAY, and it sets `screen` to that display's default
  // screen number.
  connection_ = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(connection_)) return;
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  // Steps the roots iterator to that screen. If there are fewer screens, it.rem ends at 0 and
  // root_ stays 0.
  for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
  if (it.rem) root_ = it.data->root;
  pidAtom_ = Atom("_NET_WM_PID");
}

MappedWindowWatch::~MappedWindowWatch() { xcb_disconnect(connection_); }

unsigned MappedWindowWatch::Atom(const char* name) const {
  // only_if_exists is 1, so an atom never made on the server yields XCB_ATOM_NONE rather than
  // being created.
  Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
  return atom.p ? atom.p->atom : static_cast<unsigned>(XCB_ATOM_NONE);
}

bool MappedWindowWatch::HasWindowManager() const {
  if (!root_) return false;
  const unsigned check = Atom("_NET_SUPPORTING_WM_CHECK");
  if (check == XCB_ATOM_NONE) return false;
  Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
      connection_, xcb_get_property(connection_, 0, root_, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
  // Asks for one 32-bit WINDOW item. A value of exactly 4 bytes means the root names a check
  // window.
  return property.p && xcb_get_property_value_length(property.p) == 4;
}

bool MappedWindowWatch::WaitForWindowManager(int timeoutMs) const {
  // Checks once before any sleep, so a timeout of 0 still looks once. Only the 10 ms sleeps count
  // toward the timeout, not the round trips.
  for (int waited = 0; !HasWindowManager(); waited += 10) {
    if (waited >= timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::vector<int> MappedWindowWatch::MapStates(pid_t pid) const {
  // Each step asks for all windows at once: three round trips a look.
  std::vector<xcb_window_t> windows = Children(connection_, root_);
  std::vector<xcb_query_tree_cookie_t> trees;
  // All tree requests go out before any reply is read, so the grandchildren cost one round trip in
  // all, not one per window.
  for (xcb_window_t top : windows) trees.push_back(xcb_query_tree(connection_, top));
  for (xcb_query_tree_cookie_t cookie : trees) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, cookie, nullptr));
    if (!tree.p) continue;
    const xcb_window_t* first = xcb_query_tree_children(tree.p);
    windows.insert(windows.end(), first, first + xcb_query_tree_children_length(tree.p));
  }
  std::vector<xcb_get_property_cookie_t> owners;
  for (xcb_window_t w : windows)
    owners.push_back(xcb_get_property(connection_, 0, w, pidAtom_, XCB_ATOM_CARDINAL, 0, 1));
  std::vector<xcb_get_window_attributes_cookie_t> states;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    // owners[i] was sent for windows[i], so the index pairs each reply with its window. Windows
    // gone meanwhile give no reply and are skipped.
    Reply<xcb_get_property_reply_t> owner(xcb_get_property_reply(connection_, owners[i], nullptr));
    if (owner.p && xcb_get_property_value_length(owner.p) == 4 &&
        *static_cast<const uint32_t*>(xcb_get_property_value(owner.p)) == static_cast<uint32_t>(pid))
      states.push_back(xcb_get_window_attributes(connection_, windows[i]));
  }
  std::vector<int> mapStates;
  for (xcb_get_window_attributes_cookie_t cookie : states) {
    Reply<xcb_get_window_attributes_reply_t> state(
        xcb_get_window_attributes_reply(connection_, cookie, nullptr));
    // An empty result means the process has no window left among these two levels, which is what
    // WaitGone waits for.
    if (state.p) mapStates.push_back(state.p->map_state);
  }
  return mapStates;
}

bool MappedWindowWatch::WaitViewable(pid_t pid, int timeoutMs) const {
  return EveryMillisecond(timeoutMs, [&] {
    const std::vector<int> states = MapStates(pid);
    // Mapped but under an unmapped parent is not enough; only XCB_MAP_STATE_VIEWABLE ends the
    // wait.
    return std::find(states.begin(), states.end(), XCB_MAP_STATE_VIEWABLE) != states.end();
  });
}

bool MappedWindowWatch::WaitGone(pid_t pid, int timeoutMs) const {
  return EveryMillisecond(timeoutMs, [&] { return MapStates(pid).empty(); });
}

bool MappedWindowWatch::EveryMillisecond(int timeoutMs, const std::function<bool()>& done) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // `next` advances 1 ms per turn whatever done() took, so a slow look makes sleep_until return at
  // once instead of drifting. A timeout of 0 or less calls done() never and returns false.
  for (auto next = Clock::now(); next < end; next += std::chrono::milliseconds(1)) {
    if (done()) return true;
    std::this_thread::sleep_until(next + std::chrono::milliseconds(1));
  }
  return false;
}
