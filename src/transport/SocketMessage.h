#pragma once

#include <cstdint>
#include <exception>

// Messages of the hidden window.
constexpr unsigned WM_SOCKET_SELECT = 0x401;
constexpr unsigned WM_SOCKET_HOSTBYNAME = 0x402;
constexpr unsigned WM_SOCKET_HOSTBYADDR = 0x403;
constexpr unsigned WM_SOCKET_CLOSE_LATER = 0x404;
constexpr unsigned WM_SOCKET_RELEASE = 0x405;
constexpr unsigned WM_SOCKET_TEST_EXCEPTION = 0x406;
// A send on another thread hit a connection error (WParam handle, LParam code).
constexpr unsigned WM_SOCKET_SEND_FAILED = 0x407;
constexpr unsigned WM_SOCKET_LINE_PENDING = 0x414;

struct TMessage {
  unsigned Msg = 0;
  uintptr_t WParam = 0;
  intptr_t LParam = 0;
  intptr_t Result = 0;
};

// What a hidden window hands its messages to: the socket object that owns
// it. Only the window calls these, so the window's unit needs no more of
// the socket than this.
class TSocketWindowOwner {
 protected:
  friend class TSocketWindow;
  ~TSocketWindowOwner() = default;

  virtual void WndProc(TMessage& Msg) = 0;
  // An exception that left WndProc.
  virtual void HandleBackgroundException(const std::exception& E) = 0;
};
