#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>

#include "platform/kvsock/kvsock.h"
#include "transport/SockBuf.h"
#include "transport/SockLogger.h"

class QThread;

// ---- the socket library, loaded at first use -------------------------------

class ESocketException : public std::runtime_error {
 public:
  explicit ESocketException(const QString& Message);
  QString Message() const { return FMessage; }

 private:
  QString FMessage;
};

// Every library entry the component calls, resolved on its first use.
decltype(kvs_WSAStartup) Sock_WSAStartup;
decltype(kvs_WSACleanup) Sock_WSACleanup;
decltype(kvs_WSASetLastError) Sock_WSASetLastError;
decltype(kvs_WSAGetLastError) Sock_WSAGetLastError;
decltype(kvs_WSACancelAsyncRequest) Sock_WSACancelAsyncRequest;
decltype(kvs_WSAAsyncGetHostByName) Sock_WSAAsyncGetHostByName;
decltype(kvs_WSAAsyncGetHostByAddr) Sock_WSAAsyncGetHostByAddr;
decltype(kvs_WSAAsyncSelect) Sock_WSAAsyncSelect;
decltype(kvs_getservbyname) Sock_getservbyname;
decltype(kvs_getprotobyname) Sock_getprotobyname;
decltype(kvs_gethostbyname) Sock_gethostbyname;
decltype(kvs_gethostbyaddr) Sock_gethostbyaddr;
decltype(kvs_socket) Sock_socket;
decltype(kvs_bind) Sock_bind;
decltype(kvs_connect) Sock_connect;
decltype(kvs_listen) Sock_listen;
decltype(kvs_accept) Sock_accept;
decltype(kvs_shutdown) Sock_shutdown;
decltype(kvs_closesocket) Sock_closesocket;
decltype(kvs_setsockopt) Sock_setsockopt;
decltype(kvs_getsockopt) Sock_getsockopt;
decltype(kvs_ioctlsocket) Sock_ioctlsocket;
decltype(kvs_WSAIoctl) Sock_WSAIoctl;
decltype(kvs_send) Sock_send;
decltype(kvs_sendto) Sock_sendto;
decltype(kvs_recv) Sock_recv;
decltype(kvs_recvfrom) Sock_recvfrom;
decltype(kvs_getsockname) Sock_getsockname;
decltype(kvs_getpeername) Sock_getpeername;
decltype(kvs_inet_addr) Sock_inet_addr;
decltype(kvs_inet_ntoa) Sock_inet_ntoa;
decltype(kvs_htons) Sock_htons;
decltype(kvs_ntohs) Sock_ntohs;

// These keep the library loaded while they run.
int GuardedGetSockOpt(kvs_socket_t s, int level, int optname, char* optval, int* optlen);
int GuardedWSAIoctl(kvs_socket_t s, kvs_u_long code, void* inbuf, kvs_u_long inlen, void* outbuf,
                    kvs_u_long outlen, kvs_u_long* bytes_returned, void* overlapped, void* completion);
QString GuardedInetNtoa(kvs_in_addr in);

// Loads (and starts) the library when needed; an empty name only loads.
void* LoadWinsockEntry(const QString& Name);
void* LoadWinsock2Entry(const QString& Name);
void UnloadWinsock();

QString WinsockErrorDesc(int Code);
QString WinsockErrorMsg(int Code);
QString SystemErrorMsg(int Code);

namespace kvx {
// The library files, by default beside the program. Refused (false) while
// the library is loaded.
bool SetSocketLibraryPaths(const QString& Main, const QString& Second);
QString SocketLibraryPath();
QString SocketLibrary2Path();
// Sockets alive, as the library's unload rule counts them.
int SocketObjectCount();
}  // namespace kvx

// ---- name resolution ---------------------------------------------------------

int ParseDecimal(const QString& Text);
bool IsDigit(QChar Ch);
bool IsDottedAddress(const QString& Text);
// Addresses in network byte order.
uint32_t ResolveHost(const QString& Host);
int ResolvePort(const QString& Port, const QString& Proto);
int ResolveProto(const QString& Proto);

// ---- the component -----------------------------------------------------------

enum TSocketState {
  wsInvalidState,
  wsOpened,
  wsBound,
  wsConnecting,
  wsSocksConnected,
  wsConnected,
  wsAccepting,
  wsListening,
  wsClosed
};

enum TAsyncSocketOption { wsoNoReceiveLoop = 0x1, wsoTcpNoDelay = 0x2, wsoSIO_RCVALL = 0x4 };
Q_DECLARE_FLAGS(TAsyncSocketOptions, TAsyncSocketOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TAsyncSocketOptions)

enum TSocketSendFlags { wsSendNormal, wsSendUrgent };
enum TSocketLingerOnOff { wsLingerOff, wsLingerOn, wsLingerNoSet };
enum TSocketKeepAliveOnOff { wsKeepAliveOff, wsKeepAliveOnCustom, wsKeepAliveOnSystem };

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

using TDataAvailable = std::function<void(QObject* Sender, quint16 ErrCode)>;
using TDataSent = std::function<void(QObject* Sender, quint16 ErrCode)>;
using TSendData = std::function<void(QObject* Sender, int BytesSent)>;
using TSessionConnected = std::function<void(QObject* Sender, quint16 ErrCode)>;
using TSessionClosed = std::function<void(QObject* Sender, quint16 ErrCode)>;
using TSessionAvailable = std::function<void(QObject* Sender, quint16 ErrCode)>;
using TChangeState = std::function<void(QObject* Sender, TSocketState OldState, TSocketState NewState)>;
using TDnsLookupDone = std::function<void(QObject* Sender, quint16 ErrCode)>;
using TNotifyEvent = std::function<void(QObject* Sender)>;
using TBgExceptionEvent = std::function<void(QObject* Sender, const std::exception& E, bool& CanClose)>;

class TSocketWindow;

// An asynchronous TCP/UDP socket driven by notifications on the thread that
// created it. Only Send and SendStr may be called from other threads.
class TCustomAsyncSocket : public QObject {
 public:
  explicit TCustomAsyncSocket(QObject* Owner = nullptr);
  ~TCustomAsyncSocket() override;

  // Properties
  QString Addr() const { return FAddr; }
  void SetAddr(const QString& Value);
  QString Port() const { return FPort; }
  virtual void SetPort(const QString& Value);
  QString Proto() const { return FProto; }
  virtual void SetProto(const QString& Value);
  QString LocalAddr() const { return FLocalAddr; }
  void SetLocalAddr(const QString& Value);
  QString LocalPort() const { return FLocalPort; }
  void SetLocalPort(const QString& Value);
  QString PeerAddr() { return GetPeerAddr(); }
  QString PeerPort() { return GetPeerPort(); }
  QString DnsResult() const { return FDnsResult; }
  const QStringList& DnsResultList() const { return FDnsResultList; }
  TSocketState State() const { return FState.load(); }
  qint64 ReadCount() const { return FReadCount; }
  int RcvdCount() { return GetRcvdCount(); }
  int LastError() const { return FLastError.load(); }
  void SetLastError(int Value) { FLastError = Value; }
  bool MultiThreaded() const { return FMultiThreaded; }
  void SetMultiThreaded(bool Value) { FMultiThreaded = Value; }
  bool MultiCast() const { return FMultiCast; }
  void SetMultiCast(bool Value) { FMultiCast = Value; }
  QString MultiCastAddrStr() const { return FMultiCastAddrStr; }
  void SetMultiCastAddrStr(const QString& Value) { FMultiCastAddrStr = Value; }
  int MultiCastIpTTL() const { return FMultiCastIpTTL; }
  void SetMultiCastIpTTL(int Value) { FMultiCastIpTTL = Value; }
  bool ReuseAddr() const { return FReuseAddr; }
  void SetReuseAddr(bool Value) { FReuseAddr = Value; }
  TAsyncSocketOptions ComponentOptions() const { return FComponentOptions; }
  void SetComponentOptions(TAsyncSocketOptions Value) { FComponentOptions = Value; }
  int ListenBacklog() const { return FListenBacklog; }
  void SetListenBacklog(int Value) { FListenBacklog = Value; }
  quint8 ReqVerLow() const;
  void SetReqVerLow(quint8 Value);
  quint8 ReqVerHigh() const;
  void SetReqVerHigh(quint8 Value);
  int FlushTimeout() const { return FFlushTimeout; }
  void SetFlushTimeout(int Value) { FFlushTimeout = Value; }
  TSocketSendFlags SendFlags();
  void SetSendFlags(TSocketSendFlags Value);
  TSocketLingerOnOff LingerOnOff() const { return FLingerOnOff; }
  void SetLingerOnOff(TSocketLingerOnOff Value) { FLingerOnOff = Value; }
  int LingerTimeout() const { return FLingerTimeout; }
  void SetLingerTimeout(int Value) { FLingerTimeout = Value; }
  TSocketKeepAliveOnOff KeepAliveOnOff() const { return FKeepAliveOnOff; }
  void SetKeepAliveOnOff(TSocketKeepAliveOnOff Value) { FKeepAliveOnOff = Value; }
  int KeepAliveTime() const { return FKeepAliveTime; }
  void SetKeepAliveTime(int Value) { FKeepAliveTime = Value; }
  int KeepAliveInterval() const { return FKeepAliveInterval; }
  void SetKeepAliveInterval(int Value) { FKeepAliveInterval = Value; }
  bool Paused() const { return FPaused; }
  kvs_socket_t HSocket() const { return SocketHandle.load(); }
  QThread* OwnerThread() const { return ThreadId; }
  bool QueueIsDrained() const { return QueueDrained.load(); }
  int SendChunkSize() const { return FSendChunkSize; }
  int SndBufSize() const { return FSndBufSize; }
  int RcvBufSize() const { return FRcvBufSize; }
  long SelectedEvents() const { return SelectEvents; }
  bool QuitSeen() const { return FQuitSeen; }
  kvs_socket_t AcceptedSocket() const { return AcceptedHandle; }
  TSockLogger* SockLogger() const { return FSockLogger.data(); }
  virtual void SetSockLogger(TSockLogger* Value);

  // Events
  TDataAvailable OnDataAvailable;
  TDataSent OnDataSent;
  TSendData OnSendData;
  TSessionConnected OnSessionConnected;
  TSessionClosed OnSessionClosed;
  TSessionAvailable OnSessionAvailable;
  TChangeState OnChangeState;
  TDnsLookupDone OnDnsLookupDone;
  TNotifyEvent OnError;
  TBgExceptionEvent OnBgException;

  // Operations
  virtual void Connect();
  virtual void Close();
  virtual void CloseDelayed();
  virtual void Release();
  virtual void Abort();
  virtual void Flush();
  virtual void WaitForClose();
  virtual int Receive(void* Buffer, int BufferSize);
  virtual QByteArray ReceiveStr();
  virtual int Send(const void* Data, int Len);
  virtual int SendStr(const QByteArray& Str);
  int SendStr(const QString& Str);
  virtual void DnsLookup(const QString& HostName);
  virtual void ReverseDnsLookup(const QString& HostAddr);
  virtual void ReverseDnsLookupSync(const QString& HostAddr);
  virtual void CancelDnsLookup();
  virtual QString GetPeerAddr();
  virtual QString GetPeerPort();
  virtual int GetPeerName(kvs_sockaddr_in& Name, int NameLen);
  virtual int GetSockName(kvs_sockaddr_in& Name, int& NameLen);
  virtual QString GetBoundPort();
  virtual QString GetBoundAddr();
  virtual void Dup(kvs_socket_t NewHandle);
  // Listening, accepting and datagrams
  virtual void Listen();
  virtual kvs_socket_t Accept();
  virtual int SendTo(const kvs_sockaddr_in& Dest, int DestLen, const void* Data, int Len);
  virtual int ReceiveFrom(void* Buffer, int BufferSize, kvs_sockaddr_in& From, int& FromLen);
  virtual bool TimeValIsSet(const kvs_timeval& T) const;
  virtual void TimeValClear(kvs_timeval& T) const;
  virtual bool TimeValCompare(const kvs_timeval& A, const kvs_timeval& B, bool Equal) const;
  virtual void Shutdown(int How);
  virtual int Pause();
  virtual int Resume();
  virtual void QueueData(const void* Data, int Len);
  virtual void MessagePump();
  virtual void ThreadAttach();
  virtual void ThreadDetach();

  // Posts a message to the hidden window, as the library and the component
  // do themselves.
  void PostSocketMessage(unsigned Msg, uintptr_t WParam, intptr_t LParam);

 protected:
  friend class TSocketWindow;

  // The checks and reset both reverse lookups begin with; false when refused.
  bool StartReverseLookup(const QString& HostAddr, uint32_t& address);

  virtual bool CheckLogOption(TLogOption Option);
  virtual void DebugLog(TLogOption Option, const QString& Text);
  virtual void WndProc(TMessage& Msg);
  virtual void AllocateSocketWindow();
  virtual void ReleaseSocketWindow();
  virtual void TryToSend();
  virtual void ResetToDefaults();
  virtual void InternalClose(bool Shut, quint16 ErrCode);
  virtual void InternalAbort(quint16 ErrCode);
  virtual int GetRcvdCount();
  virtual void BindSocket();
  virtual int RawSend(const void* Data, int Len);
  virtual void RaiseException(const QString& Text);
  virtual void HandleBackgroundException(const std::exception& E);
  virtual bool TriggerDataAvailable(quint16 ErrCode);
  virtual void TriggerSessionAvailable(quint16 ErrCode);
  virtual void NotifySessionConnected(quint16 ErrCode);
  virtual void TriggerSessionConnected(quint16 ErrCode);
  virtual void TriggerSessionClosed(quint16 ErrCode);
  virtual void TriggerDataSent(quint16 ErrCode);
  virtual void TriggerChangeState(TSocketState OldState, TSocketState NewState);
  virtual void TriggerDnsLookupDone(quint16 ErrCode);
  virtual void TriggerError();
  virtual void TriggerSendData(int BytesSent);
  virtual int RecvRaw(void* Buffer, int BufferSize, int Flags);
  virtual int RecvFromRaw(void* Buffer, int BufferSize, kvs_sockaddr_in& From, int& FromLen);
  virtual void HandleFdConnect(quint16 ErrCode);
  virtual void HandleFdRead(quint16 ErrCode);
  virtual void HandleFdWrite(quint16 ErrCode);
  virtual void HandleFdAccept(quint16 ErrCode);
  virtual void HandleFdClose(quint16 ErrCode);
  virtual void DupConnected();

  void ChangeState(TSocketState NewState);
  void SocketError(const QString& Operation);
  // Connect and Listen: the port and the address not yet resolved, and the
  // local port when asked for; throws on a name that does not resolve.
  void ResolvePortAndAddr(bool LocalPortToo);
  // A new handle for SocketType and ProtoNum; false (and the error raised)
  // when there is none.
  bool OpenHandle(const QString& Operation);
  // Closes a handle whose state never left wsClosed, then raises the error.
  void DropHandle(const QString& Operation);
  void SetLingerOption();
  void SetKeepAliveOption();
  void ClearSendQueue();
  void ReceiveLoop(quint16 ErrCode, TAsyncSocketOptions Options);
  void WMSocketSelect(TMessage& Msg);
  void WMHostByNameDone(TMessage& Msg);
  void WMHostByAddrDone(TMessage& Msg);
  void WMCloseLater(TMessage& Msg);
  void WMReleaseSocket(TMessage& Msg);
  void WMSendFailed(TMessage& Msg);
  bool IsOwnerThread() const;
  // Closes after a connection error on a send, on the owner's thread.
  void CloseAfterSendError(int Code);
  int SendCall(const void* Data, int Len);
  void AddAddressList(const kvs_hostent* Entry);
  void AddAliasList(const kvs_hostent* Entry);

  // Internal state
  std::atomic<kvs_socket_t> SocketHandle{KVS_INVALID_SOCKET};
  TSocketWindow* WindowHandle = nullptr;
  QThread* ThreadId = nullptr;
  kvs_sockaddr_in SockAddr{};
  int AddrFormat = KVS_AF_INET;
  bool AddrAssigned = false;
  bool AddrResolved = false;
  int ProtoNum = KVS_IPPROTO_TCP;
  bool ProtoAssigned = true;
  bool ProtoResolved = false;
  int SocketType = KVS_SOCK_STREAM;
  int PortNum = 0;
  bool PortAssigned = false;
  bool PortResolved = false;
  int LocalPortNum = 0;
  bool LocalPortResolved = false;
  std::deque<std::unique_ptr<TBuffer>> SendQueue;
  int FSendChunkSize = 1460;
  std::atomic<bool> QueueDrained{true};
  int FSndBufSize = 0;
  int FRcvBufSize = 0;
  long SelectEvents = 0;
  bool FPaused = false;
  bool CloseReported = false;
  kvs_handle_t DnsLookupHandle = 0;
  alignas(alignof(void*)) char DnsHostBuffer[1025] = {};
  bool DnsEarlyReplyFlag = false;
  TMessage DnsEarlyReply;
  kvs_socket_t AcceptedHandle = KVS_INVALID_SOCKET;
  bool FQuitSeen = false;
  bool Destroying = false;
  // Forgotten by itself when the logger is destroyed.
  QPointer<TSockLogger> FSockLogger;

  QString FAddr;
  QString FPort;
  QString FProto = QStringLiteral("tcp");
  QString FLocalAddr = QStringLiteral("0.0.0.0");
  QString FLocalPort = QStringLiteral("0");
  QString FDnsResult;
  QStringList FDnsResultList;
  std::atomic<TSocketState> FState{wsClosed};
  qint64 FReadCount = 0;
  std::atomic<int> FLastError{0};
  bool FMultiThreaded = false;
  bool FMultiCast = false;
  QString FMultiCastAddrStr;
  int FMultiCastIpTTL = 1;
  bool FReuseAddr = false;
  TAsyncSocketOptions FComponentOptions;
  int FListenBacklog = 5;
  int FFlushTimeout = 60;
  int FSendFlags = 0;
  TSocketLingerOnOff FLingerOnOff = wsLingerOn;
  int FLingerTimeout = 0;
  TSocketKeepAliveOnOff FKeepAliveOnOff = wsKeepAliveOnSystem;
  int FKeepAliveTime = 30000;
  int FKeepAliveInterval = 1000;
};

// ---- SOCKS 4, 4A and 5 client layer ------------------------------------------

enum TSocksState { socksRelay, socksNegotiateMethod, socksAuthenticating, socksRequesting };
enum TSocksAuthentication { socksNoAuthentication, socksAuthenticateUsercode };
enum TSocksAuthState { socksAuthStart, socksAuthSuccess, socksAuthFailure, socksAuthNotRequired };

using TSocksErrorEvent = std::function<void(QObject* Sender, int Error, const QString& Msg)>;
using TSocksAuthStateEvent = std::function<void(QObject* Sender, TSocksAuthState AuthState)>;

// With a SOCKS server set, connects through it and reports the session as
// connected only once the server has connected to the target.
class TCustomSocksSocket : public TCustomAsyncSocket {
 public:
  explicit TCustomSocksSocket(QObject* Owner = nullptr);

  // The longest reply: a SOCKS 5 reply carrying a bound name of 255 bytes.
  static constexpr int SocksReplySize = 7 + 255;

  QString SocksServer() const { return FSocksServer; }
  virtual void SetSocksServer(const QString& Value);
  QString SocksPort() const { return FSocksPort; }
  virtual void SetSocksPort(const QString& Value);
  QString SocksLevel() const { return FSocksLevel; }
  void SetSocksLevel(const QString& Value);
  QString SocksUsercode() const { return FSocksUsercode; }
  void SetSocksUsercode(const QString& Value) { FSocksUsercode = Value; }
  QString SocksPassword() const { return FSocksPassword; }
  void SetSocksPassword(const QString& Value) { FSocksPassword = Value; }
  TSocksAuthentication SocksAuthentication() const { return FSocksAuthentication; }
  void SetSocksAuthentication(TSocksAuthentication Value) { FSocksAuthentication = Value; }
  // What a SOCKS 5 server reported as its bound address and port.
  QString SocksBoundAddr() const { return FSocksBoundAddr; }
  QString SocksBoundPort() const { return FSocksBoundPort; }
  TSocksState CurrentSocksState() const { return SocksState; }

  TSessionConnected OnSocksConnected;
  TSocksErrorEvent OnSocksError;
  TSocksAuthStateEvent OnSocksAuthState;

  void Connect() override;
  void Listen() override;

 protected:
  void ResetToDefaults() override;
  void NotifySessionConnected(quint16 ErrCode) override;
  void TriggerSessionClosed(quint16 ErrCode) override;
  bool TriggerDataAvailable(quint16 ErrCode) override;
  int GetRcvdCount() override;
  int RecvRaw(void* Buffer, int BufferSize, int Flags) override;
  virtual void TriggerSocksConnected(quint16 ErrCode);
  virtual void TriggerSocksError(int Error, const QString& Msg);
  virtual void TriggerSocksAuthState(TSocksAuthState AuthState);
  void SendSocksAuthentication();
  void SendSocksRequest();
  void FailSocks(int Code, const QString& Msg);
  // Reads what fits into the reply buffer, up to Limit bytes held; false
  // when the read failed (nothing to read yet).
  bool ReadSocksReply(int Limit);

  TSocksState SocksState = socksRelay;
  bool SocksServerAssigned = false;
  bool SocksPortAssigned = false;
  quint8 SocksAuthMethod = 0;
  unsigned char SocksReply[SocksReplySize] = {};
  int SocksReplyCount = 0;
  int SocksLeftoverCount = 0;
  int SocksLeftoverPos = 0;

  QString FSocksServer;
  QString FSocksPort;
  QString FSocksLevel = QStringLiteral("5");
  QString FSocksUsercode;
  QString FSocksPassword;
  TSocksAuthentication FSocksAuthentication = socksNoAuthentication;
  QString FSocksBoundAddr;
  QString FSocksBoundPort;
};

// ---- line layer --------------------------------------------------------------

using TLineLimitEvent = std::function<void(QObject* Sender, int RcvdLength, bool& ClearData)>;

// Offers received data one line at a time when LineMode is on, with
// optional echo and backspace and tab editing.
class TCustomLineSocket : public TCustomSocksSocket {
 public:
  explicit TCustomLineSocket(QObject* Owner = nullptr);
  ~TCustomLineSocket() override;

  bool LineMode() const { return FLineMode; }
  virtual void SetLineMode(bool Value);
  QByteArray LineEnd() const { return FLineEnd; }
  void SetLineEnd(const QByteArray& Value) {
    FLineEnd = Value;
    LineSearched = 0;
  }
  int LineLimit() const { return FLineLimit; }
  void SetLineLimit(int Value) { FLineLimit = Value; }
  bool LineEcho() const { return FLineEcho; }
  void SetLineEcho(bool Value) { FLineEcho = Value; }
  bool LineEdit() const { return FLineEdit; }
  void SetLineEdit(bool Value) { FLineEdit = Value; }
  // Bytes received and not yet taken by the application.
  int LineBufferCount() const { return static_cast<int>(LineCount); }

  TLineLimitEvent OnLineLimitExceeded;

  virtual int SendLine(const QByteArray& Str);
  int SendLine(const QString& Str);

 protected:
  void WndProc(TMessage& Msg) override;
  void ResetToDefaults() override;
  int GetRcvdCount() override;
  bool TriggerDataAvailable(quint16 ErrCode) override;
  void TriggerSessionClosed(quint16 ErrCode) override;
  int RecvRaw(void* Buffer, int BufferSize, int Flags) override;
  virtual void TriggerLineLimitExceeded(int Cnt, bool& ClearData);
  virtual void EditLine(int& Len);
  void WMLinePending(TMessage& Msg);
  // Offers the line at the start of the buffer (LineLength bytes) until the
  // handler has taken it; false when the handler took nothing.
  bool OfferLine();
  // Offers the held bytes unframed while line mode is off.
  void OfferUnframed();
  void Consume(qsizetype Len);
  void FreeLineBuffer();

  QByteArray LineBuffer;  // its size is the capacity
  qsizetype LineCount = 0;
  qsizetype LineLength = 0;
  // The held bytes up to here hold no whole line end: searched in line mode
  // under the current line end.
  qsizetype LineSearched = 0;
  bool LineFound = false;
  bool LineClearData = false;
  QByteArray PendingEcho;  // what EditLine sends back once it is done

  bool FLineMode = false;
  QByteArray FLineEnd = QByteArrayLiteral("\r\n");
  int FLineLimit = 65536;
  bool FLineEcho = false;
  bool FLineEdit = false;
};

// ---- synchronous wait --------------------------------------------------------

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

// The class that applications create.
class TAsyncSocket : public TCustomSyncSocket {
 public:
  explicit TAsyncSocket(QObject* Owner = nullptr) : TCustomSyncSocket(Owner) {}
};

namespace kvx {
// Set once the application was asked to quit while its event loop ran (or
// by SetApplicationTerminating); every WaitUntilReady then returns 12001.
bool ApplicationTerminating();
void SetApplicationTerminating(bool Value);
}  // namespace kvx
