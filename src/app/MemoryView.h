#pragma once

#include <QString>

#include "platform/GridRows.h"
#include "platform/PopisType.h"
#include "receiver/Data.h"
#include "receiver/Device.h"

class TRxFnc;

// The serial-output column's header when the model shows no User1 text there.
inline constexpr char16_t kDataColumnHeader[] = u"RS-232";

// The Memory view's first grid columns; the function and time columns follow.
inline constexpr int kMemoryPositionColumn = 0;
inline constexpr int kMemorySerialColumn = 1;
inline constexpr int kMemoryButtonsColumn = 2;

// The Memory view: one row per stored record in position order, the layout of the function table
// (one function and time per record, or a pair per output). An empty receiver gives one blank row.
TGridRows MemoryViewRows(const TDevice& device, const TRxFnc& rxFunctions, const TRecords& records,
                         const QString& user1Caption, const PopisType& languageTable);

// A time column's text: `timeText` when `functionText` names the function table's timed function,
// else "-".
QString TimeCellText(const TRxFnc& rxFunctions, const QString& functionText, const QString& timeText);
