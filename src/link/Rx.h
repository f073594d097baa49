#pragma once

#include <QString>
#include <QStringView>
#include <memory>

#include "link/Kom.h"
#include "platform/PopisType.h"
#include "receiver/Device.h"

class TKomunikace;

// The receiver that is logged in: its identity, the memory images of the
// transfers and the transfer thread of the login.
class TRx {
 public:
  TRx(TKomunikace& link, const PopisType& languageTable, const QString& appDir = QString());
  ~TRx();
  TRx(const TRx&) = delete;
  TRx& operator=(const TRx&) = delete;

  std::shared_ptr<TKom> Kom;
  QString Image;
  QString EncodedImage;
  // The model the records and transfers work with; a login replaces it
  // through CommitLogin once the login has completed.
  TDevice Device;
  // What the last ReadInfo read from the receiver and Rx.def: the identity
  // that OverHeslo checks against.
  TDevice LoginDevice;
  const PopisType& LanguageTable;
  // The folder of Rx.def.
  QString AppDir;

  // `count` bytes from `address` as 2 x count hex digits; read type '1',
  // '7' or '9'.
  bool ReadMemory(QChar type, int address, int count, QString& data);
  // The identity and the model's entry into LoginDevice; Device is left alone.
  bool ReadInfo();
  // CtiName, CtiPass: "read name", "read password" of the receiver.
  bool CtiName(QString& name);
  bool CtiPass(QString& password);
  // OverHeslo, "verify password": the login's password check.
  bool OverHeslo();
  // PisPass, "write password": a new password into the receiver. When the
  // receiver took the write but its identity could not be read back, the
  // message says that the new password may already hold.
  bool PisPass(const QString& password);
  bool ReadRxDef(TDevice& device);
  // Opens the link when needed, reads the identity and makes the transfer thread.
  bool Init();
  // Ends the transfer thread and closes the link.
  void DeInit();
  // The login completed: its receiver becomes the current model. The used
  // count stays, and so do positions beyond the receiver's capacity: they
  // belong to the records in memory (a data file of a larger memory), not
  // to the receiver.
  void CommitLogin();

  static bool HexToInt(QStringView text, int& value);
  static bool HexToText(QStringView hex, QString& text);

  TKomunikace& Link() { return link_; }
  // What the transfer thread works on: this receiver's model and images and
  // its read request.
  TTransferReceiver ForTransfers();

 private:
  bool ReadIdentityText(int address, int digits, QString& text);
  // ReadInfo without its message: 0, or the text number of the reason it failed.
  int ReadInfoQuietly();

  TKomunikace& link_;
};
