#include "monitor/UserColumns.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kvx {

namespace {

// Characters 3 to 7 of a code, as far as it has them.
QStringView SerialView(QStringView code) {
  return code.size() < 3 ? QStringView() : code.sliced(2, std::min<qsizetype>(5, code.size() - 2));
}

// Serials are a few characters: FNV-1a is enough and cheaper than the
// general string hash.
std::size_t SerialHash(QStringView serial) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const QChar c : serial) hash = (hash ^ c.unicode()) * 1099511628211ULL;
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

// Fills the fields still empty from a record; true when none is left empty.
bool FillUserInfo(const TData& r, int& userId, std::array<QString, 4>& user) {
  if (userId == 0) userId = r.UserID;
  bool full = userId != 0;
  for (int i = 0; i < 4; ++i) {
    if (user[i].isEmpty()) user[i] = r.User[i];
    full = full && !user[i].isEmpty();
  }
  return full;
}

}  // namespace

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

QString SerialOfCode(const QString& code) { return SerialView(code).toString(); }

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
  for (const TData& r : records)
    if (r.Serial == serial && accept(r) && FillUserInfo(r, userId, user)) return;
}

TUserInfoIndex::TUserInfoIndex(const TRecords& records) : records_(records), next_(records.size(), -1) {
  std::size_t size = 16;
  while (size < records.size() + records.size() / 3) size *= 2;
  groups_.reset(new Group[size]);
  std::memset(groups_.get(), 0, size * sizeof(Group));
  mask_ = size - 1;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const QString& serial = records[i].Serial;
    if (serial.isEmpty()) continue;
    const auto at = static_cast<std::int32_t>(i);
    const auto hash = static_cast<std::uint32_t>(SerialHash(serial));
    Group& group = Slot(serial, hash);
    if (group.First == 0)
      group = Group{hash, at + 1, at};
    else
      next_[static_cast<std::size_t>(std::exchange(group.Last, at))] = at;
  }
}

TUserInfoIndex::Group& TUserInfoIndex::Slot(QStringView serial, std::uint32_t hash) {
  for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
    Group& group = groups_[i];
    if (group.First == 0 ||
        (group.Hash == hash && records_[static_cast<std::size_t>(group.First - 1)].Serial == serial))
      return group;
  }
}

const TUserInfo& TUserInfoIndex::Find(const QString& code, const QString& filter, const Accept& accept) {
  const QStringView serial = SerialView(code);
  if (serial.isEmpty()) return none_;
  const Group& group = Slot(serial, static_cast<std::uint32_t>(SerialHash(serial)));
  if (group.First == 0) return none_;
  const qsizetype first = group.First - 1;
  const auto fill = [&](TUserInfo& info) {
    for (qsizetype i = first; i >= 0; i = next_[static_cast<std::size_t>(i)]) {
      const TData& r = records_[static_cast<std::size_t>(i)];
      if (accept(r) && FillUserInfo(r, info.UserID, info.User)) break;
    }
    return &info;
  };
  // One record is answered as fast as an answer is looked up.
  if (first == group.Last) {
    single_ = {};
    return *fill(single_);
  }
  const TUserInfo*& known = known_[std::make_pair(first, filter)];
  if (!known) known = fill(answers_.emplace_back());
  return *known;
}

}  // namespace kvx
