#include "app/HeaderSort.h"

#include "app/ColumnMap.h"

TSortPair ClickSort(TSortPair pair, int column) {
  if (pair.Column == column) return {column, !pair.Up};
  return {column, true};
}

TSortPair DragSort(TSortPair pair, int from, int to) {
  pair = ClickSort(pair, from);
  pair.Column = FollowColumnMove(pair.Column, from, to);
  return pair;
}

void THeaderPress::Press(int column) {
  pressed_ = column;
  dragged_ = false;
}

void THeaderPress::Dragged() { dragged_ = true; }

std::optional<int> THeaderPress::Release(int column) {
  const bool click = pressed_ && !dragged_ && *pressed_ == column;
  pressed_.reset();
  dragged_ = false;
  return click ? std::optional<int>(column) : std::nullopt;
}
