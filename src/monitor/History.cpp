#include "monitor/History.h"

#include <QDir>
#include <algorithm>

#include "monitor/ListSort.h"
#include "platform/PopisType.h"
#include "platform/StrUtils.h"
#include "platform/Texts.h"

namespace {

// Input-type digits and the input states they stand for.
constexpr std::array<std::pair<char16_t, const char*>, 5> kInputStates{{
    {u'3', "A=0,B=0"},
    {u'6', "A=1,B=0"},
    {u'9', "A=0,B=1"},
    {u'C', "A=1,B=1"},
    {u'F', "Ini"},
}};

bool IsInputType(const QString& code) { return code.startsWith(u'A'); }

// The button digit a Buttons text came from.
QString ButtonDigit(const THistoryRec& e) {
  if (IsInputType(e.Code))
    for (const auto& [digit, text] : kInputStates)
      if (e.Buttons == QLatin1String(text)) return QString(QChar(digit));
  return e.Buttons;
}

struct ButtonBits {
  bool b8 = false, b4 = false, b2 = false, b1 = false;
};

ButtonBits TakeApart(int v) {
  ButtonBits bits;
  if ((bits.b8 = v >= 8)) v -= 8;
  if ((bits.b4 = v >= 4)) v -= 4;
  if ((bits.b2 = v >= 2)) v -= 2;
  bits.b1 = v > 0;
  return bits;
}

}  // namespace

THistory::THistory(const PopisType& texts, const QString& appDir, Clock now)
    : file_(texts, QDir(appDir).filePath(QLatin1String(kFileName))),
      texts_(texts),
      now_(now ? std::move(now) : Clock(kvx::ListClockNow)) {}

bool THistory::TakesReception(int level, bool stored, bool known) {
  switch (level) {
    case 1: return stored;
    case 2: return known;
    case 3: return stored || known;
    case 4: return true;
    default: return false;
  }
}

bool THistory::ButtonsMatch(const QString& A, const QString& B) {
  const auto a = kvx::HexToInt(A);
  const auto b = kvx::HexToInt(B);
  if (!a || !b) return false;
  const ButtonBits x = TakeApart(*a);
  const ButtonBits y = TakeApart(*b);
  return (x.b8 && y.b8) || (x.b4 && y.b4) || (x.b2 && y.b2) || (x.b1 && y.b1);
}

QString THistory::ButtonsText(const QString& code, const QString& button) {
  if (IsInputType(code))
    for (const auto& [digit, text] : kInputStates)
      if (button == QChar(digit)) return QLatin1String(text);
  return button;
}

bool THistory::AddReception(const QString& Code, const QString& Button, bool Low, const TRecords& records,
                            int historyLength, bool manualRefresh) {
  const QString buttons = ButtonsText(Code, Button);
  if (manualRefresh && !Items_.empty() && Items_.front().Code == Code && Items_.front().Buttons == buttons)
    return false;
  if (static_cast<int>(Items_.size()) >= std::max(historyLength, 1)) {
    // The entry with the oldest time goes (the last of equals); in a list
    // sorted by another column that need not be the last one.
    auto oldest = Items_.begin();
    for (auto it = Items_.begin(); it != Items_.end(); ++it)
      if (!(kvx::TimeKey(oldest->Time) < kvx::TimeKey(it->Time))) oldest = it;
    Items_.erase(oldest);
  }
  THistoryRec entry{Code, buttons, Low, now_(), 0, {}};
  FillUserInfo(entry, Button, records);
  Items_.insert(Items_.begin(), std::move(entry));
  Save();
  return true;
}

int THistory::Sort(int sortCol, bool sortUp, const kvx::TUserColumns& columns, int selected) {
  const int user = columns.FieldAt(sortCol - kFixedColumns);
  const int field = sortCol < kFixedColumns ? sortCol : (user < 0 ? -1 : kFixedColumns + user);
  if (field < 0) return selected;
  return kvx::StableSortBy(
      Items_, sortUp,
      [field](const THistoryRec& e) {
        switch (field) {
          case kSerialColumn: return kvx::TextKey(e.Code);
          case kButtonsColumn: return kvx::TextKey(e.Buttons);
          case kTimeColumn: return kvx::TimeKey(e.Time);
          case kBatteryColumn: return kvx::NumberKey(e.LowBattery ? 1 : 0);
          case kFixedColumns: return kvx::NumberKey(e.UserID);
          default: return kvx::TextKey(e.User[field - kFixedColumns - 1]);
        }
      },
      selected);
}

TGridRows THistory::HistoryGridRows(const kvx::TUserColumns& columns) const {
  TGridRows rows;
  rows.Header << texts_[kvx::txt::kColSerial] << texts_[kvx::txt::kColButtons]
              << texts_[kvx::txt::kColReceptionTime] << texts_[kvx::txt::kColBattery] << columns.Captions();
  // An input type's state is the widest buttons text.
  rows.Samples << QString::fromUtf16(kTxCodeSample) << QLatin1String(kInputStates[3].second)
               << kvx::ListTimeSample()
               << kvx::LongerText(texts_[kvx::txt::kBatteryLow], texts_[kvx::txt::kBatteryGood]);
  for (const THistoryRec& e : Items_) {
    rows.Cells.push_back(QStringList{e.Code, e.Buttons, kvx::ListTimeText(e.Time),
                                     texts_[e.LowBattery ? kvx::txt::kBatteryLow : kvx::txt::kBatteryGood]} +
                         columns.Cells(e.UserID, e.User));
    rows.Kinds.push_back(e.LowBattery ? kLowRow : 0);
  }
  rows.BlankRowWhenEmpty();
  return rows;
}

bool THistory::Save() {
  QStringList lines;
  for (const THistoryRec& e : Items_) {
    const QString line = kvx::ListField(e.Code) + u'#' + kvx::ListField(e.Buttons) + u'#' +
                         kvx::ListTimeText(e.Time) + u'#' + (e.LowBattery ? u'1' : u'0') + u'#' +
                         QString::number(e.UserID) + u'#';
    lines << line + kvx::ListUserFields(e.User);
  }
  return file_.Write(lines);
}

void THistory::Load() {
  Items_.clear();
  for (const QStringList& f : kvx::ReadListFile(FileName(), 9)) {
    Items_.push_back(THistoryRec{f[0],
                                 f[1],
                                 f[3] == u"1",
                                 kvx::ParseListTime(f[2]),
                                 kvx::StrToIntDef(f[4], 0),
                                 {f[5], f[6], f[7], f[8]}});
  }
}

void THistory::Truncate(int historyLength) {
  const size_t length = static_cast<size_t>(std::max(historyLength, 1));
  if (Items_.size() <= length) return;
  Items_.resize(length);
  Save();
}

bool THistory::ClearFile() {
  if (!file_.Write({})) return false;
  Load();
  return true;
}

void THistory::RefreshUserInfo(const TRecords& records) {
  kvx::TUserInfoIndex index(records);
  bool changed = false;
  for (THistoryRec& e : Items_) {
    const QString button = ButtonDigit(e);
    const kvx::TUserInfo& info =
        index.Find(e.Code, button, [&](const TData& r) { return ButtonsMatch(button, r.Buttons); });
    if (e.UserID == info.UserID && e.User == info.User) continue;
    e.UserID = info.UserID;
    e.User = info.User;
    changed = true;
  }
  if (changed) Save();
}

void THistory::FillUserInfo(THistoryRec& entry, const QString& button, const TRecords& records) {
  kvx::FillUserInfo(
      records, entry.Code, [&](const TData& r) { return ButtonsMatch(button, r.Buttons); }, entry.UserID,
      entry.User);
}
