/*
 * Gives the sample text a record view column is sized for: the longest decoder name for function
 * columns, a sample time for time columns, and fixed samples for the position, serial and channel
 * columns; other kinds get an empty text.
 */
#include "app/ColumnSamples.h"

#include <algorithm>

#include "app/ColumnMap.h"
#include "receiver/Data.h"
#include "receiver/RxFunkce.h"

namespace kind = kvx::ColumnKind;

QString RecordColumnSample(const TDevice& device, const TRxFnc& rxFunctions, int k) {
  // Output kinds follow their base kind, from base + 1 up to base + kMaxOutputs, so the base value
  // itself falls outside these ranges.
  const bool outputFunction = k > kind::kOutputFunction && k <= kind::kOutputFunction + kind::kMaxOutputs;
  const bool outputTime = k > kind::kOutputTime && k <= kind::kOutputTime + kind::kMaxOutputs;
  if (k == kind::kFunction || outputFunction) {
    // The longest function name the cells can show.
    QString longest;
    for (const QString& name : rxFunctions.DecoderNames)
      if (name.size() > longest.size()) longest = name;
    return longest;
  }
  if (k == kind::kTime || outputTime) return rxFunctions.TimeToText(QStringLiteral("0005"));
  switch (k) {
    case kind::kPosition: return QString::number(std::max(device.Positions, 1));
    case kind::kSerial: return QString::fromUtf16(kTxCodeSample);
    case kind::kChannels: return rxFunctions.RelaysToText(QStringLiteral("03"));
    default: return QString();
  }
}
