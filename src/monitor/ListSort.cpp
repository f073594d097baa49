#include "monitor/ListSort.h"

#include <limits>

#include "platform/CodePage.h"

namespace kvx {

ListSortKey TextKey(const QString& text) { return {0, CodePage::FromUnicode(text)}; }

ListSortKey TimeKey(const QDateTime& time) {
  if (!time.isValid()) return NumberKey(std::numeric_limits<qint64>::min());
  constexpr qint64 kDay = 86400000;
  // The lists keep their clock times as UTC: the same number without
  // working out a date, which a long list would do for every entry.
  constexpr qint64 kEpochJulianDay = 2440588;
  if (time.timeSpec() == Qt::UTC) return NumberKey(time.toMSecsSinceEpoch() + kEpochJulianDay * kDay);
  return NumberKey(time.date().toJulianDay() * kDay + time.time().msecsSinceStartOfDay());
}

}  // namespace kvx
