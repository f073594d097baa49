#include "monitor/UserColumns.h"

#include "platform/StrUtils.h"

namespace kvx {

TUserColumns TUserColumns::FromSettings(const TAppSettings& settings, bool multi) {
  return {settings.UserColumnNames,
          multi ? settings.UserColumnVisibleMulti : settings.UserColumnVisibleSingle};
}

int TUserColumns::FieldAt(int n) const {
  if (n < 0) return -1;
  for (int field = 0; field < 5; ++field)
    if (Visible[field] && n-- == 0) return field;
  return -1;
}

QStringList TUserColumns::Captions() const {
  QStringList out;
  for (int field = 0; field < 5; ++field)
    if (Visible[field]) out << Names[field];
  return out;
}

QStringList TUserColumns::Cells(int userId, const std::array<QString, 4>& user) const {
  QStringList out;
  if (Visible[0]) out << QString::number(userId);
  for (int field = 1; field < 5; ++field)
    if (Visible[field]) out << user[field - 1];
  return out;
}

QString SerialOfCode(const QString& code) { return Copy(code, 3, 5); }

bool SerialInRecords(const TRecords& records, const QString& code) {
  const QString serial = SerialOfCode(code);
  if (serial.isEmpty()) return false;
  for (const TData& r : records)
    if (r.Serial == serial) return true;
  return false;
}

void FillUserInfo(const TRecords& records, const QString& code,
                  const std::function<bool(const TData&)>& accept, int& userId,
                  std::array<QString, 4>& user) {
  const QString serial = SerialOfCode(code);
  if (serial.isEmpty()) return;
  for (const TData& r : records) {
    if (r.Serial != serial || !accept(r)) continue;
    if (userId == 0) userId = r.UserID;
    for (int i = 0; i < 4; ++i)
      if (user[i].isEmpty()) user[i] = r.User[i];
  }
}

}  // namespace kvx
