#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "app/ColumnMap.h"
#include "platform/GridRows.h"
#include "platform/PopisType.h"
#include "receiver/Data.h"
#include "receiver/Device.h"

class TRxFnc;

// The File view: the header of the shown columns, then one row per stored record in sort order. Every
// row holds the cells of all 60 map positions, so a hidden column keeps its texts for Find; the shown
// columns are the first Header.size() ones. A file without records gives one blank row.
TGridRows FileViewRows(const TDevice& device, const TRxFnc& rxFunctions, const TRecords& records,
                       const TColumnMap& columnMap, int sortColumn, bool sortUp,
                       const TUserColumnNames& userColumnNames, const PopisType& languageTable);

QStringList FileViewHeader(const TColumnMap& columnMap, const TUserColumnNames& userColumnNames,
                           const PopisType& languageTable);
QString FileViewCellText(const TDevice& device, const TRxFnc& rxFunctions, const TData& record, int kind);

// A record's sort value in a column of `kind`: a number for the kinds that sort by number (the position,
// serial, time and user number), the sort text's code-page bytes for all others (ColumnKinds.h).
struct TFileSortKey {
  int Number = 0;
  QByteArray Text;
};
bool SortsByNumber(int kind);
TFileSortKey FileViewSortKey(const TDevice& device, const TRxFnc& rxFunctions, const TData& record, int kind);

// The positions of the stored records in view order: by the key of the kind at `sortColumn` (stored
// there whether shown or not), equal keys in position order in both directions. A sort column outside
// the map sorts nothing: position order.
std::vector<int> FileViewOrder(const TDevice& device, const TRxFnc& rxFunctions, const TRecords& records,
                               const TColumnMap& columnMap, int sortColumn, bool sortUp);

// The row to select after a rebuild: the row of the record that was selected (`oldPosition`, 0 for
// none), else the row above the old one `oldRow` (the last row when that is beyond the view), else row 1.
int ReselectRow(int oldRow, int oldPosition, const TGridRows& rows);
