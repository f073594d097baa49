#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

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

}  // namespace kvx
