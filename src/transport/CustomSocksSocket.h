#pragma once

#include <QString>

#include <functional>

#include "transport/CustomAsyncSocket.h"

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
  static constexpr int kSocksReplySize = 7 + 255;

  QString SocksServer() const { return socks_server_; }
  virtual void SetSocksServer(const QString& Value);
  QString SocksPort() const { return socks_port_; }
  virtual void SetSocksPort(const QString& Value);
  QString SocksLevel() const { return socks_level_; }
  void SetSocksLevel(const QString& Value);
  QString SocksUsercode() const { return socks_usercode_; }
  void SetSocksUsercode(const QString& Value) { socks_usercode_ = Value; }
  QString SocksPassword() const { return socks_password_; }
  void SetSocksPassword(const QString& Value) { socks_password_ = Value; }
  TSocksAuthentication SocksAuthentication() const { return socks_authentication_; }
  void SetSocksAuthentication(TSocksAuthentication Value) { socks_authentication_ = Value; }
  // What a SOCKS 5 server reported as its bound address and port.
  QString SocksBoundAddr() const { return socks_bound_addr_; }
  QString SocksBoundPort() const { return socks_bound_port_; }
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
  unsigned char SocksReply[kSocksReplySize] = {};
  int socks_reply_count_ = 0;
  int socks_leftover_count_ = 0;
  int socks_leftover_pos_ = 0;

  QString socks_server_;
  QString socks_port_;
  QString socks_level_ = QStringLiteral("5");
  QString socks_usercode_;
  QString socks_password_;
  TSocksAuthentication socks_authentication_ = socksNoAuthentication;
  QString socks_bound_addr_;
  QString socks_bound_port_;
};
