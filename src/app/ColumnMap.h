#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <vector>

// What a File view column shows.
namespace kvx::ColumnKind {
constexpr int kPosition = 0;
constexpr int kSerial = 1;
constexpr int kTxType = 2;
constexpr int kButtons = 3;
constexpr int kFunction = 4;
constexpr int kChannels = 5;
constexpr int kTime = 6;
constexpr int kUserNumber = 7;
constexpr int kUser1 = 8;  // User1 to User4 are 8 to 11
constexpr int kUser4 = 11;
constexpr int kData = 15;
constexpr int kOutputFunction = 20;  // plus the output number 1 to kMaxOutputs
constexpr int kOutputTime = 40;      // plus the output number 1 to kMaxOutputs
constexpr int kMaxOutputs = 20;
constexpr int kUnreadable = 99;  // a number the settings held in an unreadable form
constexpr int kNone = 100;       // a position without a column
}  // namespace kvx::ColumnKind

// The File view's column map: entry 0 is the number of shown columns, entry g + 1 the kind shown at grid
// position g. The positions from the shown count on hold the hidden user columns.
class TColumnMap {
 public:
  static constexpr int kPositions = 60;
  static constexpr int kEntries = kPositions + 1;

  TColumnMap();

  // The map of a stored list (its entry 0 is not used), positions beyond it empty. The shown count
  // follows the layout (`singleRelay` 0: Single) and the five user column flags.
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
