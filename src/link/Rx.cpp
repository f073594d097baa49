#include "link/Rx.h"

#include <algorithm>

#include "link/CommandLine.h"
#include "link/Komunikace.h"
#include "platform/MessageBox.h"
#include "platform/StrUtils.h"
#include "platform/Texts.h"
#include "receiver/HexText.h"
#include "receiver/RxDef.h"

namespace {

constexpr int kInfoAddress = 0x0F00;
constexpr int kPasswordLength = 16;

}  // namespace

TRx::TRx(TKomunikace& link, const PopisType& languageTable, const QString& appDir)
    : LanguageTable(languageTable), AppDir(appDir), link_(link) {}

TRx::~TRx() { Kom.reset(); }

bool TRx::HexToInt(QStringView text, int& value) {
  const auto v = kvx::HexToInt(text);
  if (!v) return false;
  value = *v;
  return true;
}

bool TRx::HexToText(QStringView hex, QString& text) { return ::HexToText(hex, text); }

bool TRx::ReadMemory(QChar type, int address, int count, QString& data) {
  // The request carries four-digit addresses: its last one must fit too.
  if (address < 0 || address > 0xFFFF || count < 1 || address + count - 1 > 0xFFFF) {
    kvx::ShowErrorOnGuiThread(LanguageTable[kvx::txt::kReadAddressTooHigh]);
    return false;
  }
  if (!kvx::IsReadType(type)) {
    kvx::ShowErrorOnGuiThread(LanguageTable[kvx::txt::kReadTypeNotValid]);
    return false;
  }
  TKomunikace::Guard guard(link_);
  // The command and its data line are one exchange.
  TKomunikace::Exchange exchange(link_);
  const QString line = kvx::ReadRequest(type, address, address + count - 1);
  const int digits = 2 * count;
  for (int attempt = 0; attempt < 3; ++attempt) {
    QString reply;
    // The data line and the '.' after it follow the echo at once.
    if (!link_.PosliPrikaz(line, digits + 8)) {
      // A link that is gone will not come back within the tries.
      if (link_.LinkLost() || !link_.Connected) return false;
      continue;
    }
    // A digit that is not hex is a bad reply like a broken line: no byte of
    // memory may be guessed.
    if (link_.PrijemDat(digits + 8, reply) && reply[digits + 5] == u'\r' && reply[digits + 6] == u'\n' &&
        kvx::IsHexText(QStringView(reply).mid(5, digits))) {
      data = kvx::UpperHexDigits(QStringView(reply).mid(5, digits));
      return true;
    }
    emit link_.attemptFailed();
  }
  return false;
}

bool TRx::ReadIdentityText(int address, int digits, QString& text) {
  QString data;
  return ReadMemory(u'9', address, 16, data) && ::HexToText(QStringView(data).left(digits), text);
}

bool TRx::CtiName(QString& name) { return ReadIdentityText(LoginDevice.NameAddress, 16, name); }

bool TRx::CtiPass(QString& password) {
  return ReadIdentityText(LoginDevice.PasswordAddress, 2 * kPasswordLength, password);
}

bool TRx::ReadInfo() {
  const int failed = ReadInfoQuietly();
  if (failed == kvx::txt::kReasonNoIdentity)
    kvx::ShowErrorOnGuiThread(LanguageTable[kvx::txt::kCommError] + QStringLiteral(" - ") +
                              LanguageTable[kvx::txt::kReasonNoIdentity]);
  else if (failed != 0)
    kvx::ShowErrorOnGuiThread(LanguageTable[failed]);
  return failed == 0;
}

int TRx::ReadInfoQuietly() {
  TKomunikace::Guard guard(link_);
  TDevice d;
  QString block;
  if (!ReadMemory(u'1', kInfoAddress, 16, block) || block.size() != 32 || !kvx::IsHexText(block))
    return kvx::txt::kReasonNoIdentity;
  int* const words[] = {&d.MemoryStart, &d.MemoryEnd, &d.EventAddress, &d.NameAddress, &d.PasswordAddress};
  for (int i = 0; i < 5; ++i) HexToInt(QStringView(block).mid(4 * i, 4), *words[i]);
  // A memory that ends before it starts holds no records.
  if (d.MemoryEnd < d.MemoryStart) return kvx::txt::kReasonNoIdentity;
  if (!ReadIdentityText(d.NameAddress, 16, d.Model) ||
      !ReadIdentityText(d.PasswordAddress, 2 * kPasswordLength, d.Password))
    return kvx::txt::kReasonNoIdentity;
  if (!ReadRxDef(d)) return kvx::txt::kLoginNoModel;
  // Fewer addresses than one record would make an empty, undividable memory.
  if (d.MemoryEnd - d.MemoryStart + 1 < d.EmptyPattern.size() / 2 || d.Positions < 1)
    return kvx::txt::kReasonNoIdentity;
  LoginDevice = d;
  return 0;
}

bool TRx::ReadRxDef(TDevice& device) { return ::ReadRxDef(AppDir, device, LanguageTable); }

bool TRx::OverHeslo() {
  TKomunikace::Guard guard(link_);
  QString name;
  QString password;
  if (!CtiName(name) || !CtiPass(password)) {
    kvx::ShowErrorOnGuiThread(LanguageTable[kvx::txt::kCommError] + u' ' +
                              LanguageTable[kvx::txt::kReasonNoIdentity]);
    return false;
  }
  if (name == LoginDevice.Model && password == LoginDevice.Password) return true;
  kvx::ShowErrorOnGuiThread(LanguageTable[kvx::txt::kOtherReceiver]);
  return false;
}

bool TRx::PisPass(const QString& password) {
  TKomunikace::Guard guard(link_);
  // Never write a password into another receiver than the one of the login.
  if (!OverHeslo()) return false;
  const QString record = kvx::PasswordRecord(LoginDevice.PasswordAddress, password);
  if (password.size() > kPasswordLength || record.isEmpty()) {
    kvx::ShowErrorOnGuiThread(LanguageTable[kvx::txt::kPasswordTooLong]);
    return false;
  }
  if (!link_.PosliPrikaz(record)) {
    kvx::ShowErrorOnGuiThread(LanguageTable[kvx::txt::kCommError] + QStringLiteral(" - ") +
                              LanguageTable[kvx::txt::kReasonNotWritten]);
    return false;
  }
  // The receiver has taken the new password: a user told only that the
  // change failed would keep trying the old one.
  const int failed = ReadInfoQuietly();
  if (failed == kvx::txt::kReasonNoIdentity)
    kvx::ShowErrorOnGuiThread(LanguageTable[kvx::txt::kCommError] + QStringLiteral(" - ") +
                              LanguageTable[kvx::txt::kPasswordWrittenNotReadBack]);
  else if (failed != 0)
    kvx::ShowErrorOnGuiThread(LanguageTable[failed]);
  return failed == 0;
}

bool TRx::Init() {
  if (!link_.Connected && !link_.Otevri()) return false;
  {
    TKomunikace::Guard guard(link_);
    if (!ReadInfo()) return false;
  }
  Kom.reset();
  Kom = TKom::Create(ForTransfers(), link_, LanguageTable);
  return true;
}

TTransferReceiver TRx::ForTransfers() {
  return {Device, Image, EncodedImage, [this](QChar type, int address, int count, QString& data) {
            return ReadMemory(type, address, count, data);
          }};
}

void TRx::CommitLogin() {
  const int used = Device.UsedCount;
  const int positions = Device.Positions;
  Device = LoginDevice;
  Device.UsedCount = used;
  Device.Positions = std::max(Device.Positions, positions);
}

void TRx::DeInit() {
  // A transfer under way ends before the link closes; a window that still
  // waits for it keeps the thread object alive.
  if (Kom) Kom->Finish();
  Kom.reset();
  link_.Zavri();
}
