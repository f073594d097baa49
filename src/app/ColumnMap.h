#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <vector>

#include "app/ColumnKinds.h"

// The File view's column map: entry 0 is the number of shown columns, entry g + 1 the kind shown at grid
// position g. The positions from the shown count on hold the hidden user columns.
class TColumnMap {
 public:
  static constexpr int kPositions = 60;
  static constexpr int kEntries = kPositions + 1;

  TColumnMap();

  // The map of a stored list (its entry 0 is not used), positions beyond it empty. The shown count
  // follows the layout (`singleRelay` 0: Single) and the five user column flags: the visible user
  // columns, the kinds the layout always shows and, in Multi, those of each relay (TColumnShown).
  static TColumnMap FromList(const std::vector<int>& list, const std::array<bool, 5>& userVisible,
                             int singleRelay);
  static int ShownCount(const std::array<bool, 5>& userVisible, int singleRelay);

  int Count() const { return entries_[0]; }
  void SetCount(int count);
  // The kind at grid position `position`; kNone outside the map.
  int Kind(int position) const;
  // The last (first) grid position showing `kind`, -1 when none does.
  int LastPosition(int kind) const;
  int FirstPosition(int kind) const;

  // The column at `from` moves to `to`; the columns between shift by one. Positions outside the map
  // change nothing.
  void Move(int from, int to);
  // The hidden user column of `kind` moves to the first hidden position and is shown (or the shown one
  // moves to the last shown position and is hidden); the sort column follows its column. False when the
  // map lacks `kind`.
  bool ShowColumn(int kind, int& sortColumn);
  bool HideColumn(int kind, int& sortColumn);

  // The settings text: all 61 entries, each followed by ",".
  QString Text() const;
  const std::array<int, kEntries>& Entries() const { return entries_; }

  friend bool operator==(const TColumnMap&, const TColumnMap&) = default;

 private:
  std::array<int, kEntries> entries_;
};

// A settings list "n,n,...,": one number per ",", 99 for a piece that is not a number; text after the
// last "," is ignored. A text without "," leaves `list` as it was.
void ParseColumnList(QStringView text, std::vector<int>& list);

// Where grid column `column` stands after the column at `from` moved to `to`.
int FollowColumnMove(int column, int from, int to);
