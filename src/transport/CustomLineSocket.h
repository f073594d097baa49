#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

#include "transport/CustomSocksSocket.h"

using TLineLimitEvent = std::function<void(QObject* Sender, int RcvdLength, bool& ClearData)>;

// Offers received data one line at a time when LineMode is on, with
// optional echo and backspace and tab editing.
class TCustomLineSocket : public TCustomSocksSocket {
 public:
  explicit TCustomLineSocket(QObject* Owner = nullptr);
  ~TCustomLineSocket() override;

  bool LineMode() const { return line_mode_; }
  virtual void SetLineMode(bool Value);
  QByteArray LineEnd() const { return line_end_; }
  void SetLineEnd(const QByteArray& Value) {
    line_end_ = Value;
    line_searched_ = 0;
  }
  int LineLimit() const { return line_limit_; }
  void SetLineLimit(int Value) { line_limit_ = Value; }
  bool LineEcho() const { return line_echo_; }
  void SetLineEcho(bool Value) { line_echo_ = Value; }
  bool LineEdit() const { return line_edit_; }
  void SetLineEdit(bool Value) { line_edit_ = Value; }
  // Bytes received and not yet taken by the application.
  int LineBufferCount() const { return static_cast<int>(line_count_); }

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
  qsizetype line_count_ = 0;
  qsizetype LineLength = 0;
  // The held bytes up to here hold no whole line end: searched in line mode
  // under the current line end.
  qsizetype line_searched_ = 0;
  bool LineFound = false;
  bool LineClearData = false;
  QByteArray pending_echo_;  // what EditLine sends back once it is done

  bool line_mode_ = false;
  QByteArray line_end_ = QByteArrayLiteral("\r\n");
  int line_limit_ = 65536;
  bool line_echo_ = false;
  bool line_edit_ = false;
};
