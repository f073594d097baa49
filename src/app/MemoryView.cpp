#include "app/MemoryView.h"

#include <algorithm>
#include <initializer_list>

#include "app/ColumnKinds.h"
#include "app/ColumnMap.h"
#include "app/ColumnSamples.h"
#include "app/GridGeometry.h"
#include "platform/Texts.h"
#include "receiver/DataText.h"
#include "receiver/RxFunkce.h"

namespace kind = kvx::ColumnKind;

namespace {

bool IsModel(const TDevice& device, std::initializer_list<const char*> models) {
  for (const char* m : models)
    if (device.Model == QLatin1String(m)) return true;
  return false;
}

}  // namespace

TGridRows MemoryViewRows(const TDevice& device, const TRxFnc& rxFunctions, const TRecords& records,
                         const QString& user1Caption, const PopisType& languageTable) {
  namespace txt = kvx::txt;
  const bool single = rxFunctions.SingleRelay <= 0;
  const int outputs = single ? 0 : std::max(device.Outputs, 0);
  // Models that keep the User1 text in the serial-output column.
  const bool userHeader =
      single ? IsModel(device, {"MK8TRA-S"}) : IsModel(device, {"MK1TRA-S", "MK8TRA-S", "TRAKOV-S"});
  const bool userCells = single ? IsModel(device, {"MK8TRA-S"}) : IsModel(device, {"MK1TRA-S", "TRAKOV-S"});

  TGridRows rows;
  rows.Header << languageTable[txt::kColPosition] << languageTable[txt::kColSerial]
              << languageTable[txt::kColButtons];
  if (single) {
    rows.Header << languageTable[txt::kColFunction] << languageTable[txt::kColChannels]
                << languageTable[txt::kColTime];
  } else {
    for (int n = 1; n <= outputs; ++n)
      rows.Header << languageTable[txt::kColOutputFunction] + QString::number(n)
                  << languageTable[txt::kColOutputTime] + QString::number(n);
  }
  rows.Header << (userHeader ? user1Caption : QString::fromUtf16(kDataColumnHeader));
  std::vector<int> kinds{kind::kPosition, kind::kSerial, kind::kButtons};
  if (single) kinds.insert(kinds.end(), {kind::kFunction, kind::kChannels, kind::kTime});
  for (int n = 1; n <= outputs; ++n)
    kinds.insert(kinds.end(), {kind::kOutputFunction + n, kind::kOutputTime + n});
  for (int k : kinds) rows.Samples << RecordColumnSample(device, rxFunctions, k);

  const int last = std::min<int>(device.Positions, static_cast<int>(records.size()) - 1);
  for (int p = 1; p <= last; ++p) {
    const TData& r = records[p];
    if (r.Empty) continue;
    QStringList cells;
    cells.reserve(rows.Header.size());
    cells << QString::number(r.Position) << r.SerialPrefix + r.Serial << r.Buttons;
    if (single) {
      const QString function = rxFunctions.GetFunctionText(r.Function);
      cells << function << rxFunctions.RelaysToText(r.Channels)
            << TimeCellText(rxFunctions, function, rxFunctions.GetTimeText(r.Time));
      cells << (userCells ? r.User[0] : FormatDataText(r, device.Model));
    } else {
      for (int n = 1; n <= outputs; ++n) {
        const QString function = rxFunctions.GetRelayFunctionText(n, r.Function);
        cells << function << TimeCellText(rxFunctions, function, rxFunctions.GetRelayTimeText(n, r.Time));
      }
      if (userCells)
        cells << r.User[0];
      else
        cells << (r.Data.size() >= 99 ? FormatDataText(r, device.Model) : QString());
    }
    rows.Kinds.push_back(kvx::RecordRowKind(cells, {kMemoryButtonsColumn}));
    rows.Cells.push_back(std::move(cells));
    rows.Positions.push_back(p);
  }
  if (rows.Cells.empty()) {
    rows.Cells.emplace_back(rows.Header.size(), QString());
    rows.Positions.push_back(0);
    rows.Kinds.push_back(0);
  }
  return rows;
}
