#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "monitor/ListFile.h"
#include "monitor/UserColumns.h"
#include "platform/GridRows.h"
#include "receiver/Data.h"

class PopisType;

// One reception; one line of History.dat.
struct THistoryRec {
  QString Code;
  // The button digit; for input types ("A...") its input states.
  QString Buttons;
  bool LowBattery = false;
  QDateTime Time;
  int UserID = 0;
  std::array<QString, 4> User;
  // Its line of History.dat once made (in the code page, ended), so that a
  // long list is written again without making every line anew.
  QByteArray FileLine;
  // Its place among the receptions, the oldest lowest: the file's order,
  // whatever order a sort left the list in.
  std::uint64_t Arrival = 0;
};

// The most recent receptions, newest first between sorts, kept in
// History.dat in the program folder. Entry r-1 is row r of the History page
// at all times. The file holds the entries in the order they came, the
// newest first, whatever order a sort left the list in.
class THistory {
 public:
  static constexpr const char* kFileName = "History.dat";
  static constexpr int kLowRow = 1;
  // The grid columns of HistoryGridRows; the shown user columns follow.
  static constexpr int kSerialColumn = 0;
  static constexpr int kButtonsColumn = 1;
  static constexpr int kTimeColumn = 2;
  static constexpr int kBatteryColumn = 3;
  static constexpr int kFixedColumns = 4;
  using Clock = std::function<QDateTime()>;

  // How the rows of the grid last built (TakeGridEdit) become the list's:
  // the entry of row Removed + 1 goes and entry Added is put in; Rebuild
  // when more changed than that.
  struct TGridEdit {
    bool Rebuild = false;
    int Removed = -1;
    int Added = -1;
  };

  THistory(const PopisType& texts, const QString& appDir, Clock now = {});

  // Whether a reception reaches the history at HistoryMonitorLevel `level`
  // (stored and known as for the battery list).
  static bool TakesReception(int level, bool stored, bool known);
  // The two button values share a set bit; false when either is not hex.
  static bool ButtonsMatch(const QString& A, const QString& B);
  // The Buttons text of a reception: input types show their input states.
  static QString ButtonsText(const QString& code, const QString& button);

  const std::deque<THistoryRec>& Items() const { return Items_; }
  QString FileName() const { return file_.Path(); }

  // Puts the reception at the front and writes the whole file. A full list
  // first drops its earliest entry; a length below 1 counts as 1. A manual refresh that finds the same
  // reception at the front changes nothing (false).
  bool AddReception(const QString& Code, const QString& Button, bool Low, const TRecords& records,
                    int historyLength, bool manualRefresh = false);
  // Orders by the field shown in grid column `sortCol` (none: no change);
  // the file is not written. Returns where entry `selected` went. A list
  // in that order but for receptions put in front since is ordered by
  // moving those alone.
  int Sort(int sortCol, bool sortUp, const kvx::TUserColumns& columns, int selected = -1);
  // The texts of the History page: one empty row when the list is empty;
  // the kind of a row is kLowRow when its reception reported a low battery.
  TGridRows HistoryGridRows(const kvx::TUserColumns& columns) const;
  // Its header and typical values alone, without a list.
  static TGridRows HistoryGridHead(const PopisType& texts, const kvx::TUserColumns& columns);
  QStringList GridRow(int entry, const kvx::TUserColumns& columns) const;
  int RowKind(int entry) const;
  // The change since the last call; a grid built anew takes it too.
  TGridEdit TakeGridEdit() { return std::exchange(gridEdit_, TGridEdit{}); }

  bool Save();
  void Load();
  // Cuts the list to its `historyLength` newest entries and writes the
  // file, so that reloading it does not bring the longer list back.
  void Truncate(int historyLength);
  // Empties the file and the list; false (list kept) when it cannot be written.
  bool ClearFile();
  // Copies every entry's user number and texts anew from `records`; writes
  // the file only when an entry changed.
  void RefreshUserInfo(const TRecords& records);

 private:
  // The order a sort left: the field and the direction.
  struct TOrder {
    int Field = -1;
    bool Up = true;
    bool operator==(const TOrder&) const = default;
  };

  static void FillUserInfo(THistoryRec& entry, const QString& button, const TRecords& records);
  static const QByteArray& FileLine(THistoryRec& e);
  QByteArray FileBytes();
  // Drops the `count` earliest receptions (count below the list's size).
  void DropOldest(std::size_t count);
  void Changed();

  // A deque: a reception is put in front without moving the others.
  std::deque<THistoryRec> Items_;
  // The Arrival of the next reception.
  std::uint64_t arrivals_ = 0;
  // Items_ from entry `unordered_` on are in `order_` (Field -1: none).
  TOrder order_;
  std::size_t unordered_ = 0;
  TGridEdit gridEdit_;
  kvx::ListFileWriter file_;
  const PopisType& texts_;
  Clock now_;
};
