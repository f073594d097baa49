#pragma once

#include <QString>
#include <array>
#include <vector>

// One memory position of the receiver: one transmitter record with the
// user's comments. Field strings are upper-case hex digits.
struct TData {
  bool SortMark = false;
  int Position = 0;
  bool Empty = true;
  QString Raw;
  QString Serial;
  QString Buttons;
  QString Function;
  QString Channels;
  QString Time;
  QString Data;
  // User1 to User4 are User[0] to User[3].
  std::array<QString, 4> User;
  int UserID = 0;
  QString TxType = QStringLiteral("-");
  QString SerialPrefix = QStringLiteral("x0");
};

// A transmitter code (type prefix and serial, seven characters) of the
// widest hex digits: the typical code that sizes a column showing codes.
inline constexpr char16_t kTxCodeSample[] = u"DDDDDDD";

// Indexed by memory position; element 0 holds no record.
using TRecords = std::vector<TData>;
