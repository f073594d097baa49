#include "app/ColumnMap.h"

#include <algorithm>

#include "platform/StrUtils.h"

TColumnMap::TColumnMap() {
  entries_.fill(kvx::ColumnKind::kNone);
  entries_[0] = 0;
}

int TColumnMap::ShownCount(const std::array<bool, 5>& userVisible, int singleRelay) {
  const bool multi = singleRelay > 0;
  int count = static_cast<int>(std::count(userVisible.begin(), userVisible.end(), true));
  for (const TColumnKindRow& row : ColumnKindRows()) {
    if (row.Shown == TColumnShown::Both) ++count;
    if (row.Shown == (multi ? TColumnShown::Multi : TColumnShown::Single)) ++count;
    if (multi && row.Shown == TColumnShown::ByRelay) count += singleRelay;
  }
  return std::min(count, kPositions);
}

TColumnMap TColumnMap::FromList(const std::vector<int>& list, const std::array<bool, 5>& userVisible,
                                int singleRelay) {
  TColumnMap map;
  const std::size_t n = std::min<std::size_t>(list.size(), kEntries);
  std::copy_n(list.begin(), n, map.entries_.begin());
  map.entries_[0] = ShownCount(userVisible, singleRelay);
  return map;
}

void TColumnMap::SetCount(int count) { entries_[0] = std::clamp(count, 0, kPositions); }

int TColumnMap::Kind(int position) const {
  return position >= 0 && position < kPositions ? entries_[position + 1] : kvx::ColumnKind::kNone;
}

int TColumnMap::LastPosition(int kind) const {
  for (int g = kPositions - 1; g >= 0; --g)
    if (entries_[g + 1] == kind) return g;
  return -1;
}

int TColumnMap::FirstPosition(int kind) const {
  for (int g = 0; g < kPositions; ++g)
    if (entries_[g + 1] == kind) return g;
  return -1;
}

void TColumnMap::Move(int from, int to) {
  if (from < 0 || from >= kPositions || to < 0 || to >= kPositions || from == to) return;
  auto first = entries_.begin() + 1;
  if (to < from)
    std::rotate(first + to, first + from, first + from + 1);
  else
    std::rotate(first + from, first + from + 1, first + to + 1);
}

bool TColumnMap::ShowColumn(int kind, int& sortColumn) {
  const int g = FirstPosition(kind);
  if (g < 0) return false;
  const int to = Count();
  if (to < kPositions) {
    sortColumn = FollowColumnMove(sortColumn, g, to);
    Move(g, to);
  }
  SetCount(Count() + 1);
  return true;
}

bool TColumnMap::HideColumn(int kind, int& sortColumn) {
  const int g = FirstPosition(kind);
  if (g < 0) return false;
  const int to = Count() - 1;
  if (to >= 0) {
    sortColumn = FollowColumnMove(sortColumn, g, to);
    Move(g, to);
  }
  SetCount(Count() - 1);
  return true;
}

QString TColumnMap::Text() const {
  QString text;
  for (int entry : entries_) text += QString::number(entry) + u',';
  return text;
}

void ParseColumnList(QStringView text, std::vector<int>& list) {
  if (!text.contains(u',')) return;
  list.clear();
  qsizetype start = 0;
  for (qsizetype comma = text.indexOf(u','); comma >= 0; comma = text.indexOf(u',', start)) {
    list.push_back(kvx::ParseInt(text.mid(start, comma - start)).value_or(kvx::ColumnKind::kUnreadable));
    start = comma + 1;
  }
}

int FollowColumnMove(int column, int from, int to) {
  if (column == from) return to;
  if (to < from && to <= column && column < from) return column + 1;
  if (from < to && from < column && column <= to) return column - 1;
  return column;
}
