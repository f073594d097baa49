#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "app/ColumnMap.h"
#include "app/FileView.h"
#include "platform/GridRows.h"
#include "platform/PopisType.h"
#include "receiver/MainPage.h"

// The find dialog's column items: all columns, the position (the time on the History and Battery pages),
// the serial, then the user columns.
inline constexpr int kFindAllItem = 0;
inline constexpr int kFindPositionItem = 1;
inline constexpr int kFindSerialItem = 2;
inline constexpr int kFindFirstUserItem = 3;

// Where a page's next search starts: a grid column and a grid row (row 1 is the first data row).
struct TFindPosition {
  int Column = 0;
  int StartRow = 1;
  friend bool operator==(const TFindPosition&, const TFindPosition&) = default;
};

// The items of the find dialog's column choice on `page`: all columns, then the page's own. None on the
// Monitoring page.
QStringList FindItems(kvx::MainPage page, const TUserColumnNames& userColumnNames,
                      const PopisType& languageTable);

// The grid column that dialog item `item` (1 and on) searches on `page`: on the File view the last map
// position of the item's kind, on the History and Battery pages the place of a shown user column among
// the shown ones. None when the page has no such column.
std::optional<int> FindItemColumn(kvx::MainPage page, int item, const TColumnMap& columnMap,
                                  const std::array<bool, 5>& userVisible);

// What Find keeps for the whole run: the text, the column choice, the earlier texts and each page's
// search position.
struct TFindState {
  QString FindText;
  int FindColumn = kFindAllItem;
  QStringList Texts;  // every accepted search, repeats included
  // The positions of the pages before the Monitoring page, the pages Find searches.
  std::array<TFindPosition, kvx::kMonitorPage> Positions;

  // The dialog's OK: an empty text is refused and changes nothing.
  bool Accept(const QString& text, int column);
  void ResetPositions() { Positions.fill(TFindPosition()); }
  void ResetPosition(kvx::MainPage page);

  // Searches `rows` of `page` from its start row, case-sensitive, in the chosen column (the page's
  // remembered one when the page lacks it) or in the shown columns. Returns the grid row of the hit and
  // continues after it next time; when nothing matches, resets every position, shows the not-found
  // message and returns none. An empty text and the Monitoring page search nothing.
  std::optional<int> FindNext(kvx::MainPage page, const TGridRows& rows, const TColumnMap& columnMap,
                              const std::array<bool, 5>& userVisible, const PopisType& languageTable);
};
