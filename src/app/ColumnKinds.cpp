#include "app/ColumnKinds.h"

#include <algorithm>

#include "app/MemoryView.h"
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
    {kind::kPosition, kind::kPosition, Language<txt::kColPosition>,
     [](const TDevice&, const TFnc&, const TData& r, int) { return QString::number(r.Position); },
     [](const TData& r) { return r.Position; }, nullptr, true, true, TColumnShown::Both},
    {kind::kSerial, kind::kSerial, Language<txt::kColSerial>,
     [](const TDevice&, const TFnc&, const TData& r, int) { return r.SerialPrefix + r.Serial; },
     [](const TData& r) { return HexKey(r.Serial); }, nullptr, false, true, TColumnShown::Both},
    {kind::kTxType, kind::kTxType, Language<txt::kEditTxTypeLabel>,
     [](const TDevice&, const TFnc&, const TData& r, int) { return r.TxType; }, nullptr, nullptr, false,
     false, TColumnShown::Both},
    {kind::kButtons, kind::kButtons, Language<txt::kColButtons>,
     [](const TDevice&, const TFnc&, const TData& r, int) { return r.Buttons; }, nullptr, nullptr, false,
     false, TColumnShown::Both},
    {kind::kFunction, kind::kFunction, Language<txt::kColFunction>,
     [](const TDevice&, const TFnc& f, const TData& r, int) { return f.GetFunctionText(r.Function); },
     nullptr, nullptr, false, false, TColumnShown::Single},
    {kind::kChannels, kind::kChannels, Language<txt::kColChannels>,
     [](const TDevice&, const TFnc& f, const TData& r, int) { return f.RelaysToText(r.Channels); }, nullptr,
     nullptr, false, false, TColumnShown::Single},
    {kind::kTime, kind::kTime, Language<txt::kColTime>,
     [](const TDevice&, const TFnc& f, const TData& r, int) {
       return TimeCellText(f, f.GetFunctionText(r.Function), f.GetTimeText(r.Time));
     },
     [](const TData& r) { return HexKey(r.Time); }, nullptr, false, false, TColumnShown::Single},
    {kind::kUserNumber, kind::kUserNumber, UserName<0>,
     [](const TDevice&, const TFnc&, const TData& r, int) { return QString::number(r.UserID); },
     [](const TData& r) { return r.UserID; }, nullptr, true, true, TColumnShown::ByUserFlag},
    {kind::kUser1, kind::kUser4, UserName<1>,
     [](const TDevice&, const TFnc&, const TData& r, int n) { return r.User[n - 1]; }, nullptr, nullptr,
     false, true, TColumnShown::ByUserFlag},
    {kind::kData, kind::kData,
     [](int, const TNames&, const TLanguage&) { return QString::fromUtf16(kDataColumnHeader); },
     [](const TDevice& d, const TFnc&, const TData& r, int) {
       return r.Data.size() >= 99 ? FormatDataText(r, d.Model) : QString();
     },
     nullptr, [](const TDevice&, const TFnc&, const TData&, int) { return QString(); }, false, false,
     TColumnShown::Both},
    {kind::kOutputFunction + 1, kind::kOutputFunction + kind::kMaxOutputs,
     LanguageAndNumber<txt::kColOutputFunction>,
     [](const TDevice& d, const TFnc& f, const TData& r, int n) {
       return n <= d.Outputs ? f.GetRelayFunctionText(n, r.Function) : QString();
     },
     nullptr, nullptr, false, false, TColumnShown::ByRelay},
    {kind::kOutputTime + 1, kind::kOutputTime + kind::kMaxOutputs, LanguageAndNumber<txt::kColOutputTime>,
     OutputTimeText, nullptr, OutputTimeSortText, false, false, TColumnShown::ByRelay},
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
