#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "monitor/ListFile.h"
#include "monitor/UserColumns.h"
#include "platform/GridRows.h"
#include "receiver/Data.h"

class PopisType;

// One transmitter that reported a low battery; one line of LowBatt.dat.
struct TLowBatt {
  QString Code;
  // 0 low, 1 changed (a good battery followed a low one).
  int State = 0;
  QDateTime Time;
  int UserID = 0;
  std::array<QString, 4> User;
};

// TBatt ("battery"): the battery list, kept in LowBatt.dat in the program folder and written
// after every change. Entry r-1 is row r of the Battery page at all times.
class TBatt {
 public:
  static constexpr const char* kFileName = "LowBatt.dat";
  static constexpr int kLowRow = 1;
  // The grid columns of BatteryGridRows; the shown user columns follow.
  static constexpr int kSerialColumn = 0;
  static constexpr int kStateColumn = 1;
  static constexpr int kTimeColumn = 2;
  static constexpr int kFixedColumns = 3;
  using Clock = std::function<QDateTime()>;

  TBatt(const PopisType& texts, const QString& appDir, Clock now = {});

  // How many times a reception reaches the list at BatteryMonitorLevel
  // `level`: stored means a memory position other than FFFF, known a serial
  // in the records of an open data file.
  static int ReceptionCalls(int level, bool stored, bool known);

  const std::vector<TLowBatt>& Items() const { return Items_; }
  QString FileName() const { return file_.Path(); }

  // Updates the list from one reception, sorts it and writes the file;
  // returns where entry `selected` went. Input-type codes ("A...") change
  // nothing.
  int RecordReception(const QString& Code, bool Low, const TRecords& records, int sortCol, bool sortUp,
                      const kvx::TUserColumns& columns, int selected = -1);
  // Orders by the field shown in grid column `Column` (none: no change),
  // writes the file and returns where entry `selected` went.
  int Sort(int Column, bool Ascending, const kvx::TUserColumns& columns, int selected = -1);
  // The texts of the Battery page: one empty row when the list is empty;
  // the kind of a row is kLowRow while its battery is low.
  TGridRows BatteryGridRows(const kvx::TUserColumns& columns) const;
  // Its header and typical values alone, without a list.
  static TGridRows BatteryGridHead(const PopisType& texts, const kvx::TUserColumns& columns);

  bool Save();
  void Load();
  void RemoveChanged();
  void RemoveAt(int Index);
  // Removes the entries of grid rows top..bottom and writes the file once.
  void RemoveRows(int top, int bottom);
  void Clear();
  // Copies every entry's user number and texts anew from `records`; writes
  // the file only when an entry changed.
  void RefreshUserInfo(const TRecords& records);
  // The serial digits that a double click on grid row `row` looks for;
  // empty for the header, the empty row or a code without them.
  QString SerialAtRow(int row) const;

 private:
  void FillUserInfo(TLowBatt& entry, const TRecords& records) const;

  std::vector<TLowBatt> Items_;
  kvx::ListFileWriter file_;
  const PopisType& texts_;
  Clock now_;
};
