#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "app/ColumnMap.h"
#include "platform/GridRows.h"

// How the export writes the data cells of a grid column; the header row is always text.
enum class TExportCell { Text, Number, DateTime };

// The typed columns of each page. On the History and Battery pages the reception time is their time column
// and the user number is where the page's visible user columns put it (-1 when it is hidden).
std::vector<TExportCell> MemoryExportCells(int columnCount);
std::vector<TExportCell> FileExportCells(const TColumnMap& columnMap, int columnCount);
std::vector<TExportCell> ListExportCells(int columnCount, int userNumberColumn);

// The export command once the file is chosen. Every shown cell (the first Header.size() columns) goes to
// row r + 1, column j + 1; a typed cell whose text is not a decimal integer, or a date cell without a
// valid time (`times` holds one per data row), is written as text; empty rows (the Monitoring page) give
// a file without cells. The file is replaced as a whole, or the error is shown and an existing file is
// left as it was. False after an error.
bool ExportGrid(const QString& path, const TGridRows& rows, const std::vector<TExportCell>& cells,
                const std::vector<QDateTime>& times = {});
