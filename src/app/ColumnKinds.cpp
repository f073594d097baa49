#include "app/ColumnKinds.h"

#include <algorithm>

#include "platform/StrUtils.h"
#include "platform/Texts.h"
#include "receiver/DataText.h"
#include "receiver/RxFunkce.h"

namespace kind = kvx::ColumnKind;
namespace txt = kvx::txt;

namespace {

using TNames = TUserColumnNames;
using TLanguage = PopisType;
using TFnc = TRxFnc;

int HexKey(const QString& hex) { return kvx::HexToInt(hex).value_or(0); }

template <int Text>
QString Language(int, const TNames&, const TLanguage& t) {
  return t[Text];
}

template <int Text>
QString LanguageAndNumber(int n, const TNames&, const TLanguage& t) {
  return t[Text] + QString::number(n);
}

// n is 0 for the user number, 1 to 4 for the user texts.
template <int First>
QString UserName(int n, const TNames& names, const TLanguage&) {
  return names[First + n - 1];
}

QString OutputTimeText(const TDevice& device, const TFnc& f, const TData& r, int n) {
  if (n > device.Outputs) return QString();
  return TimeCellText(f, f.GetRelayFunctionText(n, r.Function), f.GetRelayTimeText(n, r.Time));
}

// The output times sort by the function named "Timer", whatever the table's timed function is.
QString OutputTimeSortText(const TDevice& device, const TFnc& f, const TData& r, int n) {
  if (n > device.Outputs) return QString();
  return f.GetRelayFunctionText(n, r.Function) == QLatin1String("Timer") ? f.GetRelayTimeText(n, r.Time)
                                                                         : QStringLiteral("-");
}

constexpr TColumnKindRow kRows[] = {
    {.First = kind::kPosition,
     .Last = kind::kPosition,
     .Caption = Language<txt::kColPosition>,
     .Cell = [](const TDevice&, const TFnc&, const TData& r, int) { return QString::number(r.Position); },
     .SortNumber = [](const TData& r) { return r.Position; },
     .ExportsNumber = true,
     .Findable = true,
     .Shown = TColumnShown::Both},
    {.First = kind::kSerial,
     .Last = kind::kSerial,
     .Caption = Language<txt::kColSerial>,
     .Cell = [](const TDevice&, const TFnc&, const TData& r, int) { return r.SerialPrefix + r.Serial; },
     .SortNumber = [](const TData& r) { return HexKey(r.Serial); },
     .Findable = true,
     .Shown = TColumnShown::Both},
    {.First = kind::kTxType,
     .Last = kind::kTxType,
     .Caption = Language<txt::kEditTxTypeLabel>,
     .Cell = [](const TDevice&, const TFnc&, const TData& r, int) { return r.TxType; },
     .Shown = TColumnShown::Both},
    {.First = kind::kButtons,
     .Last = kind::kButtons,
     .Caption = Language<txt::kColButtons>,
     .Cell = [](const TDevice&, const TFnc&, const TData& r, int) { return r.Buttons; },
     .Shown = TColumnShown::Both},
    {.First = kind::kFunction,
     .Last = kind::kFunction,
     .Caption = Language<txt::kColFunction>,
     .Cell = [](const TDevice&, const TFnc& f, const TData& r, int) { return f.GetFunctionText(r.Function); },
     .Shown = TColumnShown::Single},
    {.First = kind::kChannels,
     .Last = kind::kChannels,
     .Caption = Language<txt::kColChannels>,
     .Cell = [](const TDevice&, const TFnc& f, const TData& r, int) { return f.RelaysToText(r.Channels); },
     .Shown = TColumnShown::Single},
    {.First = kind::kTime,
     .Last = kind::kTime,
     .Caption = Language<txt::kColTime>,
     .Cell = [](const TDevice&, const TFnc& f, const TData& r,
                int) { return TimeCellText(f, f.GetFunctionText(r.Function), f.GetTimeText(r.Time)); },
     .SortNumber = [](const TData& r) { return HexKey(r.Time); },
     .Shown = TColumnShown::Single},
    {.First = kind::kUserNumber,
     .Last = kind::kUserNumber,
     .Caption = UserName<0>,
     .Cell = [](const TDevice&, const TFnc&, const TData& r, int) { return QString::number(r.UserID); },
     .SortNumber = [](const TData& r) { return r.UserID; },
     .ExportsNumber = true,
     .Findable = true,
     .Shown = TColumnShown::ByUserFlag},
    {.First = kind::kUser1,
     .Last = kind::kUser4,
     .Caption = UserName<1>,
     .Cell = [](const TDevice&, const TFnc&, const TData& r, int n) { return r.User[n - 1]; },
     .Findable = true,
     .Shown = TColumnShown::ByUserFlag},
    {.First = kind::kData,
     .Last = kind::kData,
     .Caption = [](int, const TNames&, const TLanguage&) { return QString::fromUtf16(kDataColumnHeader); },
     .Cell = [](const TDevice& d, const TFnc&, const TData& r,
                int) { return r.Data.size() >= 99 ? FormatDataText(r, d.Model) : QString(); },
     .SortText = [](const TDevice&, const TFnc&, const TData&, int) { return QString(); },
     .Shown = TColumnShown::Both},
    {.First = kind::kOutputFunction + 1,
     .Last = kind::kOutputFunction + kind::kMaxOutputs,
     .Caption = LanguageAndNumber<txt::kColOutputFunction>,
     .Cell = [](const TDevice& d, const TFnc& f, const TData& r,
                int n) { return n <= d.Outputs ? f.GetRelayFunctionText(n, r.Function) : QString(); },
     .Shown = TColumnShown::ByRelay},
    {.First = kind::kOutputTime + 1,
     .Last = kind::kOutputTime + kind::kMaxOutputs,
     .Caption = LanguageAndNumber<txt::kColOutputTime>,
     .Cell = OutputTimeText,
     .SortText = OutputTimeSortText,
     .Shown = TColumnShown::ByRelay},
};

// The row index of every kind up to kNone, -1 for none.
constexpr std::array<int, kind::kNone + 1> kRowOfKind = [] {
  std::array<int, kind::kNone + 1> rows{};
  rows.fill(-1);
  for (int r = 0; r < static_cast<int>(std::size(kRows)); ++r)
    for (int k = kRows[r].First; k <= kRows[r].Last; ++k) rows[k] = r;
  return rows;
}();

}  // namespace

std::span<const TColumnKindRow> ColumnKindRows() { return kRows; }

const TColumnKindRow* FindColumnKind(int k) {
  if (k < 0 || k > kind::kNone || kRowOfKind[k] < 0) return nullptr;
  return &kRows[kRowOfKind[k]];
}

QString TimeCellText(const TRxFnc& rxFunctions, const QString& functionText, const QString& timeText) {
  const int timed = rxFunctions.TimeFunction;
  if (timed >= 0 && timed < rxFunctions.Functions.size() && functionText == rxFunctions.Functions[timed])
    return timeText;
  return QStringLiteral("-");
}
