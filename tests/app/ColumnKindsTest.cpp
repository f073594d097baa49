#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/ColumnKinds.h"
#include "app/ColumnMap.h"
#include "app/SettingsFile.h"

namespace {

const std::array<bool, 5> kAllShown{true, true, true, true, true};

// A new row goes in kind order and owns its kinds alone.
TEST(ColumnKinds, RowsInKindOrderEachKindInOneRow) {
  int last = -1;
  for (const TColumnKindRow& row : ColumnKindRows()) {
    EXPECT_GT(row.First, last);
    EXPECT_LE(row.First, row.Last);
    EXPECT_LT(row.Last, kvx::ColumnKind::kUnreadable);
    EXPECT_TRUE(row.Caption && row.Cell);
    for (int k = row.First; k <= row.Last; ++k) EXPECT_EQ(FindColumnKind(k), &row) << "kind " << k;
    last = row.Last;
  }
  for (int k : {-1, 61, kvx::ColumnKind::kUnreadable, kvx::ColumnKind::kNone, 101})
    EXPECT_EQ(FindColumnKind(k), nullptr) << "kind " << k;
}

// Up to the last output every number is a kind's or free, never both: a kind given a free number leaves
// the free list, and a number nothing has stays in it.
TEST(ColumnKinds, EveryNumberUpToTheOutputsHasAKindOrIsFree) {
  const auto& free = kvx::ColumnKind::kFreeKinds;
  const int last = kvx::ColumnKind::kOutputTime + kvx::ColumnKind::kMaxOutputs;
  for (int k = 0; k <= last; ++k) {
    const bool isFree = std::find(free.begin(), free.end(), k) != free.end();
    EXPECT_NE(FindColumnKind(k) != nullptr, isFree) << "kind " << k << (isFree ? " is free" : " is not free");
  }
}

// The kinds at the shown positions of a default map: the user columns and what the table shows in the
// layout, so the shown count and the default lists cannot part.
std::multiset<int> ShownOfDefault(const char* list, int singleRelay) {
  std::vector<int> entries;
  ParseColumnList(QString::fromLatin1(list), entries);
  const TColumnMap map = TColumnMap::FromList(entries, kAllShown, singleRelay);
  std::multiset<int> kinds;
  for (int g = 0; g < map.Count(); ++g) kinds.insert(map.Kind(g));
  return kinds;
}

std::multiset<int> ShownByTheTable(int singleRelay) {
  const TColumnShown layout = singleRelay > 0 ? TColumnShown::Multi : TColumnShown::Single;
  std::multiset<int> kinds;
  for (const TColumnKindRow& row : ColumnKindRows())
    for (int k = row.First; k <= row.Last; ++k) {
      const int n = k - row.First + 1;
      if (row.Shown == TColumnShown::Both || row.Shown == layout || row.Shown == TColumnShown::ByUserFlag ||
          (singleRelay > 0 && row.Shown == TColumnShown::ByRelay && n <= singleRelay))
        kinds.insert(k);
    }
  return kinds;
}

TEST(ColumnKinds, TheDefaultMapsShowWhatTheTableShows) {
  EXPECT_EQ(ShownOfDefault(kDefaultUserSingle, 0), ShownByTheTable(0));
  for (int relays : {1, 4, 19}) EXPECT_EQ(ShownOfDefault(kDefaultUserMulti, relays), ShownByTheTable(relays));
}

}  // namespace
