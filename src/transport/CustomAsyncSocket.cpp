/*
 * Runs an asynchronous TCP or UDP socket whose events arrive as messages to a hidden TSocketWindow
 * created on the constructing thread. WndProc dispatches each message: select notifications go
 * through WMSocketSelect to the HandleFd* methods, which call the Trigger* methods, which invoke
 * the user's std::function handlers. The atomic SocketHandle and state_, together with
 * CloseReported, are shared by these paths. CloseReported ensures that OnSessionClosed fires at
 * most once per connection, and ResetToDefaults clears the per-connection fields after every
 * close. Another thread can take over delivery with BorrowNotifications, then WaitForNotifications
 * in a loop, then ReturnNotifications, in that order.
 */
#include "transport/CustomAsyncSocket.h"

#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>

#include <cstring>
#include <mutex>

#include "transport/SocketEntries.h"
#include "transport/SocketWindow.h"

namespace {
// Formats only the low 32 bits of the pointer as eight zero-padded upper-case hex digits, so 0xABC
// becomes "00000ABC". The log lines use it to tell socket objects apart.
QString HexAddress(const void* p) {
  return QStringLiteral("%1")
      .arg(reinterpret_cast<quintptr>(p) & 0xFFFFFFFFu, 8, 16, QLatin1Char('0'))
      .toUpper();
}
}  // namespace

// OnError is still empty at this point, so a missing window makes RaiseException throw out of the
// constructor. ResetToDefaults runs before the keep-alive fields are set, and it leaves them
// alone. AddSocketObject is paired with RemoveSocketObject in the destructor.
TCustomAsyncSocket::TCustomAsyncSocket(QObject* Owner) : QObject(Owner) {
  SocketHandle = KVS_INVALID_SOCKET;
  AllocateSocketWindow();
  send_chunk_size_ = 1460;
  multi_cast_ip_ttl_ = 1;
  listen_backlog_ = 5;
  ResetToDefaults();
  keep_alive_on_off_ = wsKeepAliveOnSystem;
  keep_alive_time_ = 30000;
  keep_alive_interval_ = 1000;
  kvx::sock::AddSocketObject();
}

TCustomAsyncSocket::~TCustomAsyncSocket() {
  // Set first so that the closes below never raise OnSessionClosed for an object being destroyed.
  // Both calls swallow exceptions because a destructor must not throw.
  destroying_ = true;
  try {
    CancelDnsLookup();
  } catch (...) {
  }
  if (State() != wsClosed) {
    try {
      Close();
    } catch (...) {
    }
  }
  // The send queue is cleared and the window released only after the socket is closed, so nothing
  // is left to deliver to them.
  kvx::sock::RemoveSocketObject();
  ClearSendQueue();
  ReleaseSocketWindow();
}

// Compares with the thread recorded by AllocateSocketWindow; ThreadAttach records it again.
bool TCustomAsyncSocket::IsOwnerThread() const { return QThread::currentThread() == ThreadId; }

void TCustomAsyncSocket::AllocateSocketWindow() {
  // Without the application object nothing would deliver a notification.
  if (QCoreApplication::instance()) WindowHandle = new TSocketWindow(this);
  // Recorded even when no window was created.
  ThreadId = QThread::currentThread();
  if (!WindowHandle) RaiseException(QStringLiteral("Cannot create a hidden window for TAsyncSocket"));
}

void TCustomAsyncSocket::ReleaseSocketWindow() {
  if (!WindowHandle) return;
  // The window is handed to Release instead of being deleted here. Nulling the pointer makes a
  // second call return at once.
  WindowHandle->Release();
  WindowHandle = nullptr;
}

void TCustomAsyncSocket::PostSocketMessage(unsigned Msg, uintptr_t WParam, intptr_t LParam) {
  // Without a window, for example after ThreadDetach, the message is dropped silently.
  if (WindowHandle) TSocketWindow::Post(WindowHandle->Target(), Msg, WParam, LParam);
}

bool TCustomAsyncSocket::BorrowNotifications(int WakeFd) {
  // Refused on the owner's thread, when there is no window, or when Lend fails (the window is
  // already lent).
  if (!WindowHandle || IsOwnerThread() || !WindowHandle->Lend(WakeFd)) return false;
  wake_fd_ = WakeFd;
  borrower_ = std::this_thread::get_id();
  const kvs_socket_t h = SocketHandle.load();
  // With no socket yet, the loan stands without a library hold, and WaitForNotifications waits on
  // WakeFd alone.
  if (h == KVS_INVALID_SOCKET) return true;
  bool held = false;
  try {
    held = Sock_WSAHoldSelect(h, 1) == 0;
  } catch (const ESocketException&) {
    // A library without the entry: the loan is of no use.
  }
  // Undoes the loan, so a failed borrow leaves the object as it was.
  if (!held) {
    WindowHandle->EndLoan();
    wake_fd_ = -1;
    borrower_ = std::thread::id();
    return false;
  }
  // Remembers which handle lost the library's watch, so that ReturnNotifications gives back
  // exactly that one.
  held_ = h;
  return true;
}

// Call after the last WaitForNotifications. Errors from the release are ignored, and the loan is
// ended last.
void TCustomAsyncSocket::ReturnNotifications() {
  if (held_ != KVS_INVALID_SOCKET) {
    // Closed meanwhile: the library has forgotten it already.
    try {
      Sock_WSAHoldSelect(held_, 0);
    } catch (const ESocketException&) {
    }
    held_ = KVS_INVALID_SOCKET;
  }
  wake_fd_ = -1;
  borrower_ = std::thread::id();
  if (WindowHandle) WindowHandle->EndLoan();
}

int TCustomAsyncSocket::WaitForNotifications(int TimeoutMs) {
  TSocketWindow* window = WindowHandle;
  if (!window) return 0;
  // Messages already queued are run first; if any ran, the call returns without waiting.
  if (const int ran = window->RunLent()) return ran;
  const kvs_socket_t h = SocketHandle.load();
  int posted = 0;
  // Only the handle taken by the loan is waited on through the library, which also watches
  // wake_fd_. A later handle, or a library error (-1), falls back to the poll below.
  if (h != KVS_INVALID_SOCKET && h == held_) {
    try {
      posted = Sock_WSAWaitSelect(h, wake_fd_, TimeoutMs);
    } catch (const ESocketException&) {
      posted = -1;
    }
  }
  // No socket, or one that the library watches itself: only a message from
  // elsewhere or the time ends the wait.
  if ((h == KVS_INVALID_SOCKET || h != held_ || posted < 0) && (wake_fd_ >= 0 || TimeoutMs >= 0)) {
    pollfd p{wake_fd_, POLLIN, 0};
    // Reading the eight-byte eventfd counter empties it, so the next poll blocks again. The read's
    // result does not matter.
    if (wake_fd_ >= 0 && ::poll(&p, 1, TimeoutMs) > 0) {
      std::uint64_t v;
      ssize_t n = ::read(wake_fd_, &v, sizeof v);
      (void)n;
    }
  }
  // The window outlives a message that frees the socket.
  return window->RunLent();
}

void TCustomAsyncSocket::SetSockLogger(TSockLogger* Value) { sock_logger_ = Value; }

// Options above 15 are refused without asking the logger. The result is also false when no logger
// is set or it has been destroyed.
bool TCustomAsyncSocket::CheckLogOption(TLogOption Option) {
  TSockLogger* logger = sock_logger_.data();
  if (!logger || static_cast<unsigned>(Option) > 15) return false;
  return logger->LogOptions().Contains(Option);
}

void TCustomAsyncSocket::DebugLog(TLogOption Option, const QString& Text) {
  if (TSockLogger* logger = sock_logger_.data()) logger->LogMessage(this, Option, Text);
}

// Returns the per-connection fields to their closed values. Addr and Port keep their text, but
// their Assigned flags are cleared, and Proto, LocalPort, LocalAddr and linger go back to their
// defaults. Keep-alive, multicast, options and the logger are untouched. The handle is only
// forgotten, not closed, so callers close it first. Clearing CloseReported lets the next
// connection report its own close.
void TCustomAsyncSocket::ResetToDefaults() {
  std::memset(&SockAddr, 0, sizeof SockAddr);
  SockAddr.sin_family = KVS_AF_INET;
  AddrFormat = KVS_AF_INET;
  PortAssigned = false;
  AddrAssigned = false;
  AddrResolved = false;
  PortResolved = false;
  ProtoResolved = false;
  LocalPortResolved = false;
  ProtoAssigned = true;
  proto_ = QStringLiteral("tcp");
  ProtoNum = KVS_IPPROTO_TCP;
  SocketType = KVS_SOCK_STREAM;
  local_port_ = QStringLiteral("0");
  local_addr_ = QStringLiteral("0.0.0.0");
  linger_on_off_ = wsLingerOn;
  linger_timeout_ = 0;
  SocketHandle = KVS_INVALID_SOCKET;
  SelectEvents = 0;
  state_ = wsClosed;
  QueueDrained = true;
  paused_ = false;
  read_count_ = 0;
  CloseReported = false;
}

// ---- setters -----------------------------------------------------------------

namespace {
// Addr, Port and Proto: the same text again changes nothing in any state,
// another one is taken only while closed. False when it must be refused.
bool AssignWhileClosed(QString& Field, bool& Assigned, bool& Resolved, const QString& Value,
                       TSocketState State) {
  // Value is compared untrimmed with the trimmed stored text. If " host " was set while closed,
  // "host" is stored, and assigning " host " again while open is refused. Blank text leaves
  // Assigned false, and clearing Resolved forces the next resolution.
  if (Assigned && Value == Field) return true;
  if (State != wsClosed) return false;
  Field = Value.trimmed();
  Assigned = !Field.isEmpty();
  Resolved = false;
  return true;
}
}  // namespace

void TCustomAsyncSocket::SetAddr(const QString& Value) {
  if (!AssignWhileClosed(addr_, AddrAssigned, AddrResolved, Value, State()))
    RaiseException(QStringLiteral("Cannot change Addr if not closed"));
}

void TCustomAsyncSocket::SetPort(const QString& Value) {
  if (!AssignWhileClosed(port_, PortAssigned, PortResolved, Value, State()))
    RaiseException(QStringLiteral("Cannot change Port if not closed"));
}

void TCustomAsyncSocket::SetProto(const QString& Value) {
  if (!AssignWhileClosed(proto_, ProtoAssigned, ProtoResolved, Value, State()))
    RaiseException(QStringLiteral("Cannot change Proto if not closed"));
}

void TCustomAsyncSocket::SetLocalPort(const QString& Value) {
  // RaiseException returns normally when OnError is set, so the explicit return keeps the field
  // unchanged.
  if (State() != wsClosed) {
    RaiseException(QStringLiteral("Cannot change LocalPort if not closed"));
    return;
  }
  local_port_ = Value;
  LocalPortResolved = false;
}

void TCustomAsyncSocket::SetLocalAddr(const QString& Value) {
  if (State() != wsClosed) {
    RaiseException(QStringLiteral("Cannot change LocalAddr if not closed"));
    return;
  }
  // Empty text means any local address.
  local_addr_ = Value.isEmpty() ? QStringLiteral("0.0.0.0") : Value;
}

quint8 TCustomAsyncSocket::ReqVerLow() const { return kvx::sock::RequestedVersion(false); }

quint8 TCustomAsyncSocket::ReqVerHigh() const { return kvx::sock::RequestedVersion(true); }

// The version is a library-wide setting. On refusal, SocketError reports the library's last error
// code together with this text.
void TCustomAsyncSocket::SetReqVerLow(quint8 Value) {
  if (!kvx::sock::SetRequestedVersion(false, Value))
    SocketError(QStringLiteral("SetReqVerLow: WinSock version can't be changed now"));
}

void TCustomAsyncSocket::SetReqVerHigh(quint8 Value) {
  if (!kvx::sock::SetRequestedVersion(true, Value))
    SocketError(QStringLiteral("SetReqVerHigh: WinSock version can't be changed now"));
}

TSocketSendFlags TCustomAsyncSocket::SendFlags() {
  // Stored as 0 or 1; any other stored value raises.
  switch (send_flags_) {
    case 0: return wsSendNormal;
    case 1: return wsSendUrgent;
  }
  RaiseException(QStringLiteral("Invalid internal SendFlags"));
  return wsSendNormal;
}

void TCustomAsyncSocket::SetSendFlags(TSocketSendFlags Value) {
  switch (Value) {
    case wsSendNormal: send_flags_ = 0; return;
    case wsSendUrgent: send_flags_ = 1; return;
  }
  RaiseException(QStringLiteral("Invalid SendFlags"));
}

// ---- errors ------------------------------------------------------------------

void TCustomAsyncSocket::RaiseException(const QString& Text) {
  // With OnError assigned, Text is discarded and the handler runs instead, so every caller must be
  // ready for this to return.
  if (OnError) {
    TriggerError();
    return;
  }
  throw ESocketException(Text);
}

void TCustomAsyncSocket::SocketError(const QString& Operation) {
  int code = Sock_WSAGetLastError();
  // Code 5 in "Send" would give "<description> (#5 in Send)".
  QString text = WinsockErrorDesc(code) + QStringLiteral(" (#") + QString::number(code) +
                 QStringLiteral(" in ") + Operation + QLatin1Char(')');
  if (code == KVS_WSAECONNRESET || code == KVS_WSAENOTCONN) {
    // A reset or not-connected error closes the connection. Off the owner's thread, the handle is
    // posted so that the owner closes only that connection.
    if (!IsOwnerThread()) {
      // Closing and its event belong to the owner's thread.
      if (State() != wsClosed) PostSocketMessage(WM_SOCKET_SEND_FAILED, SocketHandle.load(), code);
    } else {
      // The exchange lets exactly one caller close the handle.
      kvs_socket_t h = SocketHandle.exchange(KVS_INVALID_SOCKET);
      if (h != KVS_INVALID_SOCKET) Sock_closesocket(h);
      if (State() != wsClosed) {
        bool report = !CloseReported;
        CloseReported = true;
        if (report && !destroying_) TriggerSessionClosed(static_cast<quint16>(code));
        ChangeState(wsClosed);
        ResetToDefaults();
      }
    }
  }
  // Stored after the reset, which does not clear last_error_.
  last_error_ = code;
  RaiseException(text);
}

// Called from WndProc's catch. The handler may set CanClose to false to keep the connection open;
// exceptions from the handler and from Abort are swallowed.
void TCustomAsyncSocket::HandleBackgroundException(const std::exception& E) {
  bool CanClose = true;
  if (OnBgException) {
    try {
      OnBgException(this, E, CanClose);
    } catch (...) {
    }
  }
  if (CanClose) {
    try {
      Abort();
    } catch (...) {
    }
  }
}

// ---- state and triggers ------------------------------------------------------

void TCustomAsyncSocket::ChangeState(TSocketState NewState) {
  // Fires only on a real change, so closing an already closed socket raises nothing.
  TSocketState old = state_.exchange(NewState);
  if (old != NewState) TriggerChangeState(old, NewState);
}

void TCustomAsyncSocket::TriggerChangeState(TSocketState OldState, TSocketState NewState) {
  if (OnChangeState) OnChangeState(this, OldState, NewState);
}

// The result tells the caller whether any handler consumed the data.
bool TCustomAsyncSocket::TriggerDataAvailable(quint16 ErrCode) {
  if (!OnDataAvailable) return false;
  OnDataAvailable(this, ErrCode);
  return true;
}

void TCustomAsyncSocket::TriggerSessionAvailable(quint16 ErrCode) {
  if (OnSessionAvailable) OnSessionAvailable(this, ErrCode);
}

void TCustomAsyncSocket::NotifySessionConnected(quint16 ErrCode) { TriggerSessionConnected(ErrCode); }

void TCustomAsyncSocket::TriggerSessionConnected(quint16 ErrCode) {
  if (OnSessionConnected) OnSessionConnected(this, ErrCode);
}

void TCustomAsyncSocket::TriggerSessionClosed(quint16 ErrCode) {
  if (OnSessionClosed) OnSessionClosed(this, ErrCode);
}

void TCustomAsyncSocket::TriggerDataSent(quint16 ErrCode) {
  if (CheckLogOption(loWsockDump))
    DebugLog(loWsockDump,
             HexAddress(this) + QStringLiteral(" TriggerDataSent ") + QString::number(SocketHandle.load()));
  if (OnDataSent) OnDataSent(this, ErrCode);
}

void TCustomAsyncSocket::TriggerDnsLookupDone(quint16 ErrCode) {
  if (OnDnsLookupDone) OnDnsLookupDone(this, ErrCode);
}

void TCustomAsyncSocket::TriggerError() {
  if (OnError) OnError(this);
}

void TCustomAsyncSocket::TriggerSendData(int BytesSent) {
  if (OnSendData) OnSendData(this, BytesSent);
}

// ---- messages ----------------------------------------------------------------

void TCustomAsyncSocket::WndProc(TMessage& Msg) {
  // Any exception from a handler goes to HandleBackgroundException, which may abort the
  // connection.
  try {
    switch (Msg.Msg) {
      case WM_SOCKET_SELECT: WMSocketSelect(Msg); break;
      case WM_SOCKET_HOSTBYNAME: WMHostByNameDone(Msg); break;
      case WM_SOCKET_HOSTBYADDR: WMHostByAddrDone(Msg); break;
      case WM_SOCKET_CLOSE_LATER: WMCloseLater(Msg); break;
      case WM_SOCKET_RELEASE:
        WMReleaseSocket(Msg);  // the object is gone now
        // Returns at once because the object has been deleted.
        return;
      case WM_SOCKET_TEST_EXCEPTION: throw ESocketException(QStringLiteral("Test exception in AsyncSocket"));
      case WM_SOCKET_SEND_FAILED: WMSendFailed(Msg); break;
      default: break;
    }
  } catch (const std::exception& e) {
    HandleBackgroundException(e);
  }
}

void TCustomAsyncSocket::WMSocketSelect(TMessage& Msg) {
  // LParam packs the event bits in its low word and the error code in its high word.
  unsigned events = KVS_LOWORD(Msg.LParam);
  auto error = static_cast<quint16>(KVS_HIWORD(Msg.LParam));
  if (CheckLogOption(loWsockDump)) {
    QString names;
    if (events & KVS_FD_CONNECT) names += QStringLiteral(" FD_CONNECT");
    if (events & KVS_FD_READ) names += QStringLiteral(" FD_READ");
    if (events & KVS_FD_WRITE) names += QStringLiteral(" FD_WRITE");
    if (events & KVS_FD_CLOSE) names += QStringLiteral(" FD_CLOSE");
    if (events & KVS_FD_ACCEPT) names += QStringLiteral(" FD_ACCEPT");
    DebugLog(loProtSpecDump, QStringLiteral("AsyncSelect CtrlSocket %1, %2%3")
                                 .arg(static_cast<qint64>(Msg.WParam))
                                 .arg(events)
                                 .arg(names));
  }
  // Notifications for an earlier handle, or queued before Pause, are dropped. Connect is handled
  // before read, and close last, so data arriving with the close is still read.
  if (static_cast<kvs_socket_t>(Msg.WParam) != SocketHandle.load() || paused_) return;
  if (events & KVS_FD_CONNECT) HandleFdConnect(error);
  if (events & KVS_FD_READ) HandleFdRead(error);
  if (events & KVS_FD_WRITE) HandleFdWrite(error);
  if (events & KVS_FD_ACCEPT) HandleFdAccept(error);
  if (events & KVS_FD_CLOSE) HandleFdClose(error);
}

void TCustomAsyncSocket::HandleFdConnect(quint16 ErrCode) {
  // A failed connect still reports connected and passes ErrCode to the handler, then closes.
  if (State() == wsConnected) return;
  ChangeState(wsConnected);
  NotifySessionConnected(ErrCode);
  if (ErrCode != 0 && State() != wsClosed) Close();
}

void TCustomAsyncSocket::HandleFdRead(quint16 ErrCode) {
  // A read can arrive before the connect notification, so it completes the connect itself.
  if (State() != wsConnected) {
    ChangeState(wsConnected);
    NotifySessionConnected(ErrCode);
  }
  TAsyncSocketOptions options = component_options_;
  // On the borrowing thread the data is offered only once, as described for WaitForNotifications.
  if (borrower_.load() == std::this_thread::get_id()) options |= wsoNoReceiveLoop;
  ReceiveLoop(ErrCode, options);
}

void TCustomAsyncSocket::HandleFdWrite(quint16 ErrCode) {
  TryToSend();
  // OnDataSent fires only when TryToSend has emptied the queue.
  if (QueueDrained) TriggerDataSent(ErrCode);
}

void TCustomAsyncSocket::HandleFdAccept(quint16 ErrCode) { TriggerSessionAvailable(ErrCode); }

void TCustomAsyncSocket::HandleFdClose(quint16 ErrCode) {
  // Ignored while connecting or when the handle is already gone.
  if (State() == wsConnecting || SocketHandle.load() == KVS_INVALID_SOCKET) return;
  // Forces the full receive loop so that all remaining data is offered before the close is
  // reported.
  ReceiveLoop(0, component_options_ & ~TAsyncSocketOptions(wsoNoReceiveLoop));
  if (!CloseReported) {
    CloseReported = true;
    TriggerSessionClosed(ErrCode);
  }
  if (State() != wsClosed) Close();
}

void TCustomAsyncSocket::WMCloseLater(TMessage& Msg) {
  // Handles are never reused: another one is another connection.
  if (static_cast<kvs_socket_t>(Msg.WParam) == SocketHandle.load()) Close();
}

// WndProc returns right after this without touching the object.
void TCustomAsyncSocket::WMReleaseSocket(TMessage&) { delete this; }

void TCustomAsyncSocket::WMSendFailed(TMessage& Msg) {
  // Ignores a failure reported for a connection that is already gone.
  if (static_cast<kvs_socket_t>(Msg.WParam) != SocketHandle.load()) return;
  CloseAfterSendError(static_cast<int>(Msg.LParam));
}

void TCustomAsyncSocket::CloseAfterSendError(int Code) {
  // Setting CloseReported before Close stops InternalClose from reporting with code 0, so the
  // event carries the send error instead.
  if (State() == wsClosed || CloseReported) return;
  if (CheckLogOption(loWsockErr))
    DebugLog(loWsockErr, objectName() + QStringLiteral(" Winsock Send failed - ") + WinsockErrorMsg(Code));
  last_error_ = Code;
  CloseReported = true;
  Close();
  TriggerSessionClosed(static_cast<quint16>(Code));
}

void TCustomAsyncSocket::MessagePump() {
  // In multi-threaded mode, an interruption request on this thread is recorded in quit_seen_.
  if (multi_threaded_ && QThread::currentThread()->isInterruptionRequested()) quit_seen_ = true;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int TCustomAsyncSocket::Pause() {
  paused_ = true;
  // A null target stops notifications; paused_ also drops those already queued.
  return Sock_WSAAsyncSelect(SocketHandle.load(), nullptr, WM_SOCKET_SELECT, 0);
}

int TCustomAsyncSocket::Resume() {
  paused_ = false;
  // Without a window there is nothing to deliver to, so it fails with WSAEINVAL set.
  if (!WindowHandle) {
    Sock_WSASetLastError(KVS_WSAEINVAL);
    return KVS_SOCKET_ERROR;
  }
  return Sock_WSAAsyncSelect(SocketHandle.load(), WindowHandle->Target(), WM_SOCKET_SELECT, SelectEvents);
}

void TCustomAsyncSocket::ThreadAttach() {
  // Only valid after ThreadDetach; the calling thread becomes the owner.
  if (WindowHandle) {
    RaiseException(QStringLiteral("Cannot attach when not detached"));
    return;
  }
  AllocateSocketWindow();
  if (SocketHandle.load() != KVS_INVALID_SOCKET)
    Sock_WSAAsyncSelect(SocketHandle.load(), WindowHandle->Target(), WM_SOCKET_SELECT, SelectEvents);
}

void TCustomAsyncSocket::ThreadDetach() {
  if (QThread::currentThread() != ThreadId) {
    RaiseException(QStringLiteral("Cannot detach from other thread"));
    return;
  }
  // Notifications stop before the window goes, so none are posted to a released window.
  if (SocketHandle.load() != KVS_INVALID_SOCKET)
    Sock_WSAAsyncSelect(SocketHandle.load(), nullptr, WM_SOCKET_SELECT, 0);
  ReleaseSocketWindow();
}

// ---- close and abort ---------------------------------------------------------

void TCustomAsyncSocket::Close() { InternalClose(true, 0); }

void TCustomAsyncSocket::Abort() { InternalAbort(0); }

// The request carries the connection it is about: by the time the window
// runs it, that one may have been closed and another opened.
void TCustomAsyncSocket::CloseDelayed() {
  PostSocketMessage(WM_SOCKET_CLOSE_LATER, static_cast<uintptr_t>(SocketHandle.load()), 0);
}

// Deletion is queued, so it happens after the messages already waiting for the window.
void TCustomAsyncSocket::Release() { PostSocketMessage(WM_SOCKET_RELEASE, 0, 0); }

void TCustomAsyncSocket::InternalClose(bool Shut, quint16 ErrCode) {
  // With no handle, only the state is brought back to closed.
  if (SocketHandle.load() == KVS_INVALID_SOCKET) {
    if (State() != wsClosed) {
      ChangeState(wsClosed);
      ResetToDefaults();
    }
    return;
  }
  if (State() == wsClosed) return;
  // Shut sends a send-side shutdown before the close; Abort skips it.
  if (Shut) Shutdown(KVS_SD_SEND);
  // The library closes for good on the first call; it is never repeated.
  kvs_socket_t h = SocketHandle.exchange(KVS_INVALID_SOCKET);
  // A not-initialised library counts as closed. Any other error goes to SocketError and leaves the
  // state as it is, unless that error was a reset.
  if (Sock_closesocket(h) != 0) {
    int code = Sock_WSAGetLastError();
    last_error_ = code;
    if (code != KVS_WSANOTINITIALISED) {
      SocketError(QStringLiteral("Disconnect (closesocket)"));
      return;
    }
  }
  ChangeState(wsClosed);
  if (!destroying_ && !CloseReported) {
    CloseReported = true;
    TriggerSessionClosed(ErrCode);
  }
  try {
    ResetToDefaults();
  } catch (...) {
  }
}

void TCustomAsyncSocket::InternalAbort(quint16 ErrCode) {
  // Pending lookups and queued data are dropped. Linger is switched off only for a connected TCP
  // socket.
  CancelDnsLookup();
  ClearSendQueue();
  if (State() == wsConnected && ProtoNum == KVS_IPPROTO_TCP) {
    linger_on_off_ = wsLingerOff;
    SetLingerOption();
  }
  InternalClose(false, ErrCode);
}

void TCustomAsyncSocket::Shutdown(int How) {
  if (CheckLogOption(loWsockInfo))
    DebugLog(loWsockInfo, HexAddress(this) + QStringLiteral(" TCustomAsyncSocket.Shutdown ") +
                              QString::number(How) + QLatin1Char(' ') + QString::number(SocketHandle.load()));
  // Does nothing without a handle.
  if (SocketHandle.load() != KVS_INVALID_SOCKET) Sock_shutdown(SocketHandle, How);
}

void TCustomAsyncSocket::WaitForClose() {
  // Pumps events while the connection lasts, offering waiting data to OnDataAvailable. It stops
  // when the ioctl fails, or when the zero-length probe returns less than one with any last error
  // other than would-block.
  while (SocketHandle.load() != KVS_INVALID_SOCKET && State() != wsClosed) {
    MessagePump();
    if (SocketHandle.load() == KVS_INVALID_SOCKET || State() == wsClosed) break;
    kvs_u_long waiting = 0;
    if (Sock_ioctlsocket(SocketHandle, static_cast<long>(KVS_FIONREAD), &waiting) != 0) break;
    if (waiting > 0) TriggerDataAvailable(0);
    char probe;
    if (RecvRaw(&probe, 0, 0) < 1) {
      int e = Sock_WSAGetLastError();
      last_error_ = e;
      if (e != KVS_WSAEWOULDBLOCK) break;
    }
    MessagePump();
  }
}
