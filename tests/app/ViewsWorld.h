/*
 * Inline fixture builders for the view tests: a numbered language, user column captions, a
 * function table, a device and a set of records. Columns trims grid rows so they can be compared.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "app/FileView.h"
#include "platform/PopisType.h"
#include "receiver/Data.h"
#include "receiver/Device.h"
#include "receiver/RxFunkce.h"
#include "support/NumberedLanguage.h"
#include "support/QtPrint.h"

// Language text n reads "T<n>"; user captions "U0" to "U4".
inline PopisType Language() { return kvx::test::NumberedLanguage(); }

// One caption for each of the five user columns.
inline const TUserColumnNames kUserNames{"U0", "U1", "U2", "U3", "U4"};

// Codes 00 Off, 01 On, 02 the timed function (named `timed`).
inline TRxFnc Functions(int singleRelay, const QString& timed = QStringLiteral("Timer"),
                        int timeFunction = 2) {
  TRxFnc f;
  f.SingleRelay = singleRelay;
  f.Functions = {"Off", "On", timed};
  f.TimeFunction = timeFunction;
  f.DecoderCodes = {"00", "01", "02"};
  // Decoder names equal the function names, so codes 00, 01 and 02 show as Off, On and the timed
  // function's name.
  f.DecoderNames = f.Functions;
  return f;
}

inline TDevice Device(const QString& model, int positions, int outputs = 1) {
  TDevice d;
  d.Model = model;
  d.Positions = positions;
  d.Outputs = outputs;
  return d;
}

struct RecordSpec {
  int position;
  QString prefix;
  QString serial;
  QString function;
  QString time;
  int userID;
  QString user1;
};

// Records 0 .. positions, the given ones stored, the others empty.
inline TRecords Records(int positions, const std::vector<RecordSpec>& specs) {
  // Holds positions+1 records so that the index equals the position, with position 0 included:
  // Records(8, ...) gives indices 0 to 8.
  TRecords records(positions + 1);
  for (int p = 0; p <= positions; ++p) records[p].Position = p;
  for (const RecordSpec& s : specs) {
    // A spec's position must lie in 0..positions. A repeated position overwrites the earlier
    // spec's fields. Each stored record gets buttons "3", channels "03" and a second user text
    // "second <position>".
    TData& r = records[s.position];
    r.Empty = false;
    r.SerialPrefix = s.prefix;
    r.Serial = s.serial;
    r.Buttons = QStringLiteral("3");
    r.Function = s.function;
    r.Channels = QStringLiteral("03");
    r.Time = s.time;
    r.UserID = s.userID;
    r.User[0] = s.user1;
    r.User[1] = QStringLiteral("second %1").arg(s.position);
  }
  return records;
}

inline std::vector<QStringList> Columns(const TGridRows& rows, int count) {
  std::vector<QStringList> out;
  // Keeps the first `count` cells of each row. A shorter row is kept whole, as QStringList::mid
  // returns what exists.
  for (const QStringList& cells : rows.Cells) out.push_back(cells.mid(0, count));
  return out;
}
