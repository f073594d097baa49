#pragma once

#include <QString>
#include <array>
#include <span>

#include "platform/PopisType.h"
#include "receiver/Data.h"
#include "receiver/Device.h"

class TRxFnc;

// What a File view column shows. The numbers are those the settings keep in the column maps.
namespace kvx::ColumnKind {
constexpr int kPosition = 0;
constexpr int kSerial = 1;
constexpr int kTxType = 2;
constexpr int kButtons = 3;
constexpr int kFunction = 4;
constexpr int kChannels = 5;
constexpr int kTime = 6;
constexpr int kUserNumber = 7;
constexpr int kUser1 = 8;  // User1 to User4 are 8 to 11
constexpr int kUser4 = 11;
constexpr int kData = 15;
constexpr int kOutputFunction = 20;  // plus the output number 1 to kMaxOutputs
constexpr int kOutputTime = 40;      // plus the output number 1 to kMaxOutputs
constexpr int kMaxOutputs = 20;
constexpr int kUnreadable = 99;  // a number the settings held in an unreadable form
constexpr int kNone = 100;       // a position without a column
// The numbers up to the outputs' that no kind has. A new kind takes one of them and leaves this list: the
// settings keep the numbers, so a number that stood for something else is never reused.
inline constexpr std::array kFreeKinds{12, 13, 14, 16, 17, 18, 19, 20};
}  // namespace kvx::ColumnKind

// The captions of the user number column and the four user text columns.
using TUserColumnNames = std::array<QString, 5>;

// Which File view layouts show a kind: always in Single, Multi or both (these make the shown count of a
// map), by the user's visibility flags (the user columns), or one kind of a range per relay (Multi).
enum class TColumnShown { Never, Single, Multi, Both, ByUserFlag, ByRelay };

// One File view column kind, or a range of kinds that differ only by their number n from 1 (the user
// texts, the outputs): everything the views, the sort, Find and the export know of it. A kind without a
// row has no header, empty cells and sorts as an empty text.
struct TColumnKindRow {
  int First = 0;
  int Last = 0;
  QString (*Caption)(int n, const TUserColumnNames& userNames, const PopisType& languageTable) = nullptr;
  QString (*Cell)(const TDevice& device, const TRxFnc& rxFunctions, const TData& record, int n) = nullptr;
  // The sort key of a kind that sorts by number; null: it sorts by text.
  int (*SortNumber)(const TData& record) = nullptr;
  // The sort text where it is not the cell text; null: the cell text.
  QString (*SortText)(const TDevice& device, const TRxFnc& rxFunctions, const TData& record, int n) = nullptr;
  // A number cell in the spreadsheet export.
  bool ExportsNumber = false;
  // An item of Find on the File view; the items follow the kind order.
  bool Findable = false;
  TColumnShown Shown = TColumnShown::Never;
};

// The serial-output column's header (the File view's data column, and the Memory view's when the model
// shows no User1 text there).
inline constexpr char16_t kDataColumnHeader[] = u"RS-232";

// A time column's text: `timeText` when `functionText` names the function table's timed function,
// else "-".
QString TimeCellText(const TRxFnc& rxFunctions, const QString& functionText, const QString& timeText);

// The rows in kind order.
std::span<const TColumnKindRow> ColumnKindRows();
// The row of `kind`, null when it has none.
const TColumnKindRow* FindColumnKind(int kind);
