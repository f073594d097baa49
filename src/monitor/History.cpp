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

ButtonBits ButtonBitsOf(int v) {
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
  const ButtonBits x = ButtonBitsOf(*a);
  const ButtonBits y = ButtonBitsOf(*b);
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
  int removed = -1;
  if (Items_.size() >= static_cast<std::size_t>(std::max(historyLength, 1))) {
    // The earliest reception goes; in a list sorted by another column that
    // need not be the last one, and its time need not be the oldest (one
    // second holds many, a clock may be put back).
    const auto oldestAt = std::min_element(
        Items_.begin(), Items_.end(), [](const auto& a, const auto& b) { return a.Arrival < b.Arrival; });
    const auto oldest = static_cast<std::size_t>(oldestAt - Items_.begin());
    Items_.erase(Items_.begin() + static_cast<std::ptrdiff_t>(oldest));
    if (oldest < unordered_) --unordered_;
    removed = static_cast<int>(oldest);
  }
  THistoryRec entry{Code, buttons, Low, now_(), 0, {}, {}, arrivals_++};
  FillUserInfo(entry, Button, records);
  Items_.push_front(std::move(entry));
  if (order_.Field >= 0) ++unordered_;
  if (gridEdit_.Rebuild || gridEdit_.Added >= 0 || gridEdit_.Removed >= 0)
    gridEdit_.Rebuild = true;
  else
    gridEdit_ = {false, removed, 0};
  Save();
  return true;
}

int THistory::Sort(int sortCol, bool sortUp, const kvx::TUserColumns& columns, int selected) {
  const int user = columns.FieldAt(sortCol - kFixedColumns);
  const int field = sortCol < kFixedColumns ? sortCol : (user < 0 ? -1 : kFixedColumns + user);
  if (field < 0) return selected;
  const auto key = [field](const THistoryRec& e) {
    switch (field) {
      case kSerialColumn: return kvx::TextKey(e.Code);
      case kButtonsColumn: return kvx::TextKey(e.Buttons);
      case kTimeColumn: return kvx::TimeKey(e.Time);
      case kBatteryColumn: return kvx::NumberKey(e.LowBattery ? 1 : 0);
      case kFixedColumns: return kvx::NumberKey(e.UserID);
      default: return kvx::TextKey(e.User[field - kFixedColumns - 1]);
    }
  };
  const TOrder order{field, sortUp};
  if (order_ == order) {
    // Only the receptions put in front since are out of place: each goes
    // before its equals, as a stable sort leaves an entry that came first.
    const bool onlyOne = unordered_ == 1;
    for (std::size_t i = unordered_; i-- > 0;) {
      const kvx::ListSortKey k = key(Items_[i]);
      const auto after =
          std::partition_point(Items_.begin() + static_cast<std::ptrdiff_t>(i) + 1, Items_.end(),
                               [&](const THistoryRec& e) { return sortUp ? key(e) < k : k < key(e); });
      const int to = static_cast<int>(after - Items_.begin()) - 1;
      if (to == static_cast<int>(i)) continue;
      std::rotate(Items_.begin() + static_cast<std::ptrdiff_t>(i),
                  Items_.begin() + static_cast<std::ptrdiff_t>(i) + 1, after);
      if (selected == static_cast<int>(i))
        selected = to;
      else if (selected > static_cast<int>(i) && selected <= to)
        --selected;
      if (onlyOne && gridEdit_.Added == 0 && !gridEdit_.Rebuild)
        gridEdit_.Added = to;
      else
        gridEdit_.Rebuild = true;
    }
    unordered_ = 0;
    return selected;
  }
  bool moved = false;
  selected = kvx::StableSortBy(Items_, sortUp, key, selected, &moved);
  if (moved) gridEdit_.Rebuild = true;
  order_ = order;
  unordered_ = 0;
  return selected;
}

QStringList THistory::GridRow(int entry, const kvx::TUserColumns& columns) const {
  const THistoryRec& e = Items_[static_cast<std::size_t>(entry)];
  return QStringList{e.Code, e.Buttons, kvx::ListTimeText(e.Time),
                     texts_[e.LowBattery ? kvx::txt::kBatteryLow : kvx::txt::kBatteryGood]} +
         columns.Cells(e.UserID, e.User);
}

int THistory::RowKind(int entry) const {
  return Items_[static_cast<std::size_t>(entry)].LowBattery ? kLowRow : 0;
}

TGridRows THistory::HistoryGridHead(const PopisType& texts, const kvx::TUserColumns& columns) {
  TGridRows rows;
  rows.Header << texts[kvx::txt::kColSerial] << texts[kvx::txt::kColButtons]
              << texts[kvx::txt::kColReceptionTime] << texts[kvx::txt::kColBattery] << columns.Captions();
  // An input type's state is the widest buttons text.
  rows.Samples << QString::fromUtf16(kTxCodeSample) << QLatin1String(kInputStates[3].second)
               << kvx::ListTimeSample()
               << kvx::LongerText(texts[kvx::txt::kBatteryLow], texts[kvx::txt::kBatteryGood]);
  return rows;
}

TGridRows THistory::HistoryGridRows(const kvx::TUserColumns& columns) const {
  TGridRows rows = HistoryGridHead(texts_, columns);
  rows.Cells.reserve(Items_.size());
  rows.Kinds.reserve(Items_.size());
  for (int i = 0; i < static_cast<int>(Items_.size()); ++i) {
    rows.Cells.push_back(GridRow(i, columns));
    rows.Kinds.push_back(RowKind(i));
  }
  rows.BlankRowWhenEmpty();
  return rows;
}

const QByteArray& THistory::FileLine(THistoryRec& e) {
  if (e.FileLine.isEmpty())
    e.FileLine = kvx::ListFileWriter::FileLine(
        kvx::ListField(e.Code) + u'#' + kvx::ListField(e.Buttons) + u'#' + kvx::ListTimeText(e.Time) + u'#' +
        (e.LowBattery ? u'1' : u'0') + u'#' + QString::number(e.UserID) + u'#' + kvx::ListUserFields(e.User));
  return e.FileLine;
}

// Newest first: the list's own order, unless a sort has reordered it.
QByteArray THistory::FileBytes() {
  std::vector<const THistoryRec*> newestFirst;
  newestFirst.reserve(Items_.size());
  qsizetype size = 0;
  for (THistoryRec& e : Items_) {
    size += FileLine(e).size();
    newestFirst.push_back(&e);
  }
  const auto later = [](const THistoryRec* a, const THistoryRec* b) { return a->Arrival > b->Arrival; };
  if (!std::is_sorted(newestFirst.begin(), newestFirst.end(), later))
    std::sort(newestFirst.begin(), newestFirst.end(), later);
  QByteArray bytes;
  bytes.reserve(size);
  for (const THistoryRec* e : newestFirst) bytes += e->FileLine;
  return bytes;
}

bool THistory::Save() { return file_.WriteBytes(FileBytes()); }

void THistory::Load() {
  Items_.clear();
  Changed();
  const kvx::TListFileContent content = kvx::ReadListFile(FileName(), 9);
  bool damaged = false;
  for (const kvx::TListLine& line : content.Lines) {
    const QStringList& f = line.Fields;
    damaged = damaged || !line.WellFormed || (f[3] != u"0" && f[3] != u"1") || !kvx::ListTimeReadable(f[2]) ||
              !kvx::ListNumberReadable(f[4]);
    Items_.push_back(THistoryRec{f[0],
                                 f[1],
                                 f[3] == u"1",
                                 kvx::ParseListTime(f[2]),
                                 kvx::StrToIntDef(f[4], 0),
                                 {f[5], f[6], f[7], f[8]},
                                 {}});
  }
  // The lines are the order of receptions, the newest first. Their times
  // cannot tell it: one second holds many receptions, and a clock put back
  // gives a later reception an earlier time.
  const std::size_t n = Items_.size();
  for (std::size_t line = 0; line < n; ++line) Items_[line].Arrival = n - 1 - line;
  arrivals_ = n;
  file_.Loaded(damaged);
}

void THistory::Truncate(int historyLength) {
  const std::size_t length = static_cast<std::size_t>(std::max(historyLength, 1));
  if (Items_.size() <= length) return;
  DropOldest(Items_.size() - length);
  Changed();
  Save();
}

void THistory::DropOldest(std::size_t count) {
  std::vector<std::uint64_t> arrivals;
  arrivals.reserve(Items_.size());
  for (const THistoryRec& e : Items_) arrivals.push_back(e.Arrival);
  // Arrivals are distinct: the `count` earliest are those below the count-th.
  std::nth_element(arrivals.begin(), arrivals.begin() + static_cast<std::ptrdiff_t>(count), arrivals.end());
  const std::uint64_t kept = arrivals[count];
  std::erase_if(Items_, [kept](const THistoryRec& e) { return e.Arrival < kept; });
}

void THistory::Changed() {
  gridEdit_.Rebuild = true;
  order_ = {};
  unordered_ = 0;
}

bool THistory::ClearFile() {
  if (!file_.WriteBytes({})) return false;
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
    e.FileLine.clear();
    changed = true;
  }
  if (!changed) return;
  Changed();
  Save();
}

void THistory::FillUserInfo(THistoryRec& entry, const QString& button, const TRecords& records) {
  kvx::FillUserInfo(
      records, entry.Code, [&](const TData& r) { return ButtonsMatch(button, r.Buttons); }, entry.UserID,
      entry.User);
}
