#pragma once

#include <QString>

#include "platform/GridRows.h"
#include "platform/PopisType.h"
#include "receiver/Data.h"
#include "receiver/Device.h"

class TRxFnc;

// The Memory view's first grid columns; the function and time columns follow.
inline constexpr int kMemoryPositionColumn = 0;
inline constexpr int kMemorySerialColumn = 1;
inline constexpr int kMemoryButtonsColumn = 2;

// The Memory view: one row per stored record in position order, the layout of the function table
// (one function and time per record, or a pair per output). An empty receiver gives one blank row.
TGridRows MemoryViewRows(const TDevice& device, const TRxFnc& rxFunctions, const TRecords& records,
                         const QString& user1Caption, const PopisType& languageTable);
