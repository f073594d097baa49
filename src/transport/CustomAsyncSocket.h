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
#include <thread>

#include "platform/kvsock/kvsock.h"
#include "transport/SockBuf.h"
#include "transport/SockLogger.h"
#include "transport/SocketBinding.h"
#include "transport/SocketMessage.h"
#include "transport/SocketResolve.h"

class QThread;
class TSocketWindow;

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

// An asynchronous TCP/UDP socket driven by notifications on the thread that
// created it. Only Send and SendStr may be called from other threads.
class TCustomAsyncSocket : public QObject, public TSocketWindowOwner {
 public:
  explicit TCustomAsyncSocket(QObject* Owner = nullptr);
  ~TCustomAsyncSocket() override;

  // Properties
  QString Addr() const { return addr_; }
  void SetAddr(const QString& Value);
  QString Port() const { return port_; }
  virtual void SetPort(const QString& Value);
  QString Proto() const { return proto_; }
  virtual void SetProto(const QString& Value);
  QString LocalAddr() const { return local_addr_; }
  void SetLocalAddr(const QString& Value);
  QString LocalPort() const { return local_port_; }
  void SetLocalPort(const QString& Value);
  QString PeerAddr() { return GetPeerAddr(); }
  QString PeerPort() { return GetPeerPort(); }
  QString DnsResult() const { return dns_result_; }
  const QStringList& DnsResultList() const { return dns_result_list_; }
  TSocketState State() const { return state_.load(); }
  qint64 ReadCount() const { return read_count_; }
  int RcvdCount() { return GetRcvdCount(); }
  int LastError() const { return last_error_.load(); }
  void SetLastError(int Value) { last_error_ = Value; }
  bool MultiThreaded() const { return multi_threaded_; }
  void SetMultiThreaded(bool Value) { multi_threaded_ = Value; }
  bool MultiCast() const { return multi_cast_; }
  void SetMultiCast(bool Value) { multi_cast_ = Value; }
  QString MultiCastAddrStr() const { return multi_cast_addr_str_; }
  void SetMultiCastAddrStr(const QString& Value) { multi_cast_addr_str_ = Value; }
  int MultiCastIpTTL() const { return multi_cast_ip_ttl_; }
  void SetMultiCastIpTTL(int Value) { multi_cast_ip_ttl_ = Value; }
  bool ReuseAddr() const { return reuse_addr_; }
  void SetReuseAddr(bool Value) { reuse_addr_ = Value; }
  TAsyncSocketOptions ComponentOptions() const { return component_options_; }
  void SetComponentOptions(TAsyncSocketOptions Value) { component_options_ = Value; }
  int ListenBacklog() const { return listen_backlog_; }
  void SetListenBacklog(int Value) { listen_backlog_ = Value; }
  quint8 ReqVerLow() const;
  void SetReqVerLow(quint8 Value);
  quint8 ReqVerHigh() const;
  void SetReqVerHigh(quint8 Value);
  int FlushTimeout() const { return flush_timeout_; }
  void SetFlushTimeout(int Value) { flush_timeout_ = Value; }
  TSocketSendFlags SendFlags();
  void SetSendFlags(TSocketSendFlags Value);
  TSocketLingerOnOff LingerOnOff() const { return linger_on_off_; }
  void SetLingerOnOff(TSocketLingerOnOff Value) { linger_on_off_ = Value; }
  int LingerTimeout() const { return linger_timeout_; }
  void SetLingerTimeout(int Value) { linger_timeout_ = Value; }
  TSocketKeepAliveOnOff KeepAliveOnOff() const { return keep_alive_on_off_; }
  void SetKeepAliveOnOff(TSocketKeepAliveOnOff Value) { keep_alive_on_off_ = Value; }
  int KeepAliveTime() const { return keep_alive_time_; }
  void SetKeepAliveTime(int Value) { keep_alive_time_ = Value; }
  int KeepAliveInterval() const { return keep_alive_interval_; }
  void SetKeepAliveInterval(int Value) { keep_alive_interval_ = Value; }
  kvs_socket_t HSocket() const { return SocketHandle.load(); }
  bool QueueIsDrained() const { return QueueDrained.load(); }
  int SendChunkSize() const { return send_chunk_size_; }
  long SelectedEvents() const { return SelectEvents; }
  bool QuitSeen() const { return quit_seen_; }
  kvs_socket_t AcceptedSocket() const { return AcceptedHandle; }
  TSockLogger* SockLogger() const { return sock_logger_.data(); }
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
  // Closes, from the window, the connection open at the call; nothing when
  // that one has ended meanwhile, whatever is open then.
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

  // Lending the notifications, for a thread other than the owner that
  // waits for this socket (a transfer thread reading replies) and would
  // otherwise wait for the owner's event loop to run them. From
  // BorrowNotifications to ReturnNotifications the socket's notifications
  // and posted messages wait for the borrowing thread, which runs them in
  // WaitForNotifications, in the order they came, and the socket library
  // leaves the watching of the socket to it; the event handlers run on it
  // meanwhile. The owner's event loop runs none of them then, and takes
  // the rest, in order, when the loan ends. Neither close nor free the
  // socket on another thread during a loan.
  // False when another thread has them, when called on the owner's thread,
  // or when the socket library cannot watch for a thread. `WakeFd`: an
  // eventfd that ends the borrower's wait when written to; the socket
  // writes it when another thread posts a message meanwhile.
  bool BorrowNotifications(int WakeFd);
  // On the borrowing thread.
  void ReturnNotifications();
  // On the borrowing thread: runs the notifications that wait for it; when
  // none did, waits until the socket has one, WakeFd is written to or
  // TimeoutMs (-1: no limit) has passed, and runs what came. How many ran.
  // A read notification offers the data once, as with wsoNoReceiveLoop:
  // what is left comes with the next wait, so that a peer that sends
  // without a pause never keeps the borrower from its own time limits.
  // Once a message has freed the socket, the caller may not touch it.
  int WaitForNotifications(int TimeoutMs);

 protected:
  // The checks and reset both reverse lookups begin with; false when refused.
  bool StartReverseLookup(const QString& HostAddr, uint32_t& address);

  virtual bool CheckLogOption(TLogOption Option);
  virtual void DebugLog(TLogOption Option, const QString& Text);
  void WndProc(TMessage& Msg) override;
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
  void HandleBackgroundException(const std::exception& E) override;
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
  int send_chunk_size_ = 1460;
  std::atomic<bool> QueueDrained{true};
  int snd_buf_size_ = 0;
  int rcv_buf_size_ = 0;
  long SelectEvents = 0;
  bool paused_ = false;
  bool CloseReported = false;
  kvs_handle_t DnsLookupHandle = 0;
  alignas(alignof(void*)) char DnsHostBuffer[1025] = {};
  bool dns_early_reply_flag_ = false;
  TMessage DnsEarlyReply;
  kvs_socket_t AcceptedHandle = KVS_INVALID_SOCKET;
  // The handle that a loan took from the library's watch, and the loan's
  // thread (none: not lent).
  kvs_socket_t held_ = KVS_INVALID_SOCKET;
  int wake_fd_ = -1;
  std::atomic<std::thread::id> borrower_{};
  bool quit_seen_ = false;
  bool destroying_ = false;
  // Forgotten by itself when the logger is destroyed.
  QPointer<TSockLogger> sock_logger_;

  QString addr_;
  QString port_;
  QString proto_ = QStringLiteral("tcp");
  QString local_addr_ = QStringLiteral("0.0.0.0");
  QString local_port_ = QStringLiteral("0");
  QString dns_result_;
  QStringList dns_result_list_;
  std::atomic<TSocketState> state_{wsClosed};
  qint64 read_count_ = 0;
  std::atomic<int> last_error_{0};
  bool multi_threaded_ = false;
  bool multi_cast_ = false;
  QString multi_cast_addr_str_;
  int multi_cast_ip_ttl_ = 1;
  bool reuse_addr_ = false;
  TAsyncSocketOptions component_options_;
  int listen_backlog_ = 5;
  int flush_timeout_ = 60;
  int send_flags_ = 0;
  TSocketLingerOnOff linger_on_off_ = wsLingerOn;
  int linger_timeout_ = 0;
  TSocketKeepAliveOnOff keep_alive_on_off_ = wsKeepAliveOnSystem;
  int keep_alive_time_ = 30000;
  int keep_alive_interval_ = 1000;
};
