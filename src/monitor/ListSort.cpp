#include "monitor/ListSort.h"

#include <limits>

#include "platform/CodePage.h"

namespace kvx {

ListSortKey TextKey(const QString& text) { return {0, CodePage::FromUnicode(text)}; }

ListSortKey TimeKey(const QDateTime& time) {
  if (!time.isValid()) return NumberKey(std::numeric_limits<qint64>::min());
  return NumberKey(time.date().toJulianDay() * qint64{86400000} + time.time().msecsSinceStartOfDay());
}

}  // namespace kvx
