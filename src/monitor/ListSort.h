#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <algorithm>
#include <numeric>
#include <vector>

// The stable sort of the list pages: equal keys keep their order in both
// directions, and nothing else runs while it sorts.
namespace kvx {

// A number or a text in the code page, compared as bytes.
struct ListSortKey {
  qint64 Number = 0;
  QByteArray Text;

  // Texts as unsigned bytes, a prefix before the longer text.
  friend bool operator<(const ListSortKey& a, const ListSortKey& b) {
    return a.Number != b.Number ? a.Number < b.Number : a.Text < b.Text;
  }
};

ListSortKey TextKey(const QString& text);
// Local clock time as a number; no time sorts first.
ListSortKey TimeKey(const QDateTime& time);
inline ListSortKey NumberKey(qint64 n) { return {n, {}}; }

// Orders `items` by `key` and returns the new index of entry `selected`
// (an index outside the list is returned as it is); `changed` tells whether
// any entry changed its place.
template <typename Items, typename KeyOf>
int StableSortBy(Items& items, bool ascending, KeyOf keyOf, int selected, bool* changed = nullptr) {
  std::vector<ListSortKey> keys;
  keys.reserve(items.size());
  for (const auto& item : items) keys.push_back(keyOf(item));
  std::vector<size_t> order(items.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return ascending ? keys[a] < keys[b] : keys[b] < keys[a]; });
  if (changed) *changed = !std::is_sorted(order.begin(), order.end());
  std::vector<typename Items::value_type> sorted;
  sorted.reserve(items.size());
  int moved = selected;
  for (size_t i = 0; i < order.size(); ++i) {
    if (static_cast<int>(order[i]) == selected) moved = static_cast<int>(i);
    sorted.push_back(std::move(items[order[i]]));
  }
  std::move(sorted.begin(), sorted.end(), items.begin());
  return moved;
}

}  // namespace kvx
