#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "receiver/AppSettings.h"
#include "receiver/Data.h"

namespace kvx {

// Which of the user number (field 0) and User1..User4 (fields 1..4) a list
// grid shows after its own columns, with their captions.
struct TUserColumns {
  std::array<QString, 5> Names;
  std::array<bool, 5> Visible{};

  // The captions and the visibility set of the layout: Multi when the
  // function table has more than one relay.
  static TUserColumns FromSettings(const TAppSettings& settings, bool multi);

  // The field of the n-th shown user column (n from 0), -1 when none.
  int FieldAt(int n) const;
  QStringList Captions() const;
  // An entry's cells: the user number in decimal and the shown texts.
  QStringList Cells(int userId, const std::array<QString, 4>& user) const;
};

// The serial digits of a transmitter code: characters 3 to 7.
QString SerialOfCode(const QString& code);
// A record of `records` has the code's serial (never for a code too short
// to have one).
bool SerialInRecords(const TRecords& records, const QString& code);
// Fills the user number and texts that are still empty from every record
// with the code's serial that `accept` takes, in record order: the first
// record with a value gives it.
void FillUserInfo(const TRecords& records, const QString& code,
                  const std::function<bool(const TData&)>& accept, int& userId, std::array<QString, 4>& user);

// The user number and texts that FillUserInfo gives an empty entry.
struct TUserInfo {
  int UserID = 0;
  std::array<QString, 4> User;
};

// FillUserInfo for the many entries of a list at once: the records are
// grouped by serial in one pass, and the answer for a serial and a filter
// is worked out once and shared by every entry that asks for it.
class TUserInfoIndex {
 public:
  using Accept = std::function<bool(const TData&)>;

  // `records` must outlive the index.
  explicit TUserInfoIndex(const TRecords& records);
  // FillUserInfo's answer for an empty entry with `code` and `accept`;
  // `filter` names `accept`: equal names must mean equal filters. The
  // answer is valid until the next call.
  const TUserInfo& Find(const QString& code, const QString& filter, const Accept& accept);

 private:
  // The records of one serial: the first and the last, and the hash of the
  // serial. Zero in a free slot, so that a new table is zero-filled memory:
  // First counts from 1.
  struct Group {
    std::uint32_t Hash;
    std::int32_t First;
    std::int32_t Last;
  };

  // The slot of `serial`: its group, or the free slot where it would go.
  Group& Slot(QStringView serial, std::uint32_t hash);

  const TRecords& records_;
  // The next record with the same serial; -1 after the last.
  std::vector<qsizetype> next_;
  // An open-addressing table, at most three quarters full: one allocation
  // of zeroed memory, however many records.
  std::unique_ptr<Group[]> groups_;
  std::size_t mask_ = 0;
  QHash<std::pair<qsizetype, QString>, const TUserInfo*> known_;
  // The answers for serials of several records.
  std::deque<TUserInfo> answers_;
  TUserInfo single_;
  const TUserInfo none_;
};

}  // namespace kvx
