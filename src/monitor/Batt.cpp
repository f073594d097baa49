#include "monitor/Batt.h"

#include <QDir>
#include <algorithm>

#include "monitor/ListSort.h"
#include "platform/PopisType.h"
#include "platform/StrUtils.h"
#include "platform/Texts.h"

TBatt::TBatt(const PopisType& texts, const QString& appDir, Clock now)
    : file_(texts, QDir(appDir).filePath(QLatin1String(kFileName))),
      texts_(texts),
      now_(now ? std::move(now) : Clock(kvx::ListClockNow)) {}

int TBatt::ReceptionCalls(int level, bool stored, bool known) {
  switch (level) {
    case 1: return stored ? 1 : 0;
    case 2: return known ? 1 : 0;
    case 3: return (stored ? 1 : 0) + (known ? 1 : 0);
    case 4: return 1;
    default: return 0;
  }
}

int TBatt::RecordReception(const QString& Code, bool Low, const TRecords& records, int sortCol, bool sortUp,
                           const kvx::TUserColumns& columns, int selected) {
  if (Code.startsWith(u'A')) return selected;
  const auto found =
      std::find_if(Items_.rbegin(), Items_.rend(), [&](const TLowBatt& e) { return e.Code == Code; });
  TLowBatt* entry = nullptr;
  if (found != Items_.rend()) {
    entry = &*found;
    entry->Time = now_();
    if (entry->State == 0 && !Low) entry->State = 1;
    if (entry->State == 1 && Low) entry->State = 0;
  } else if (Low) {
    Items_.push_back(TLowBatt{Code, 0, now_(), 0, {}});
    entry = &Items_.back();
  }
  if (entry) FillUserInfo(*entry, records);
  return Sort(sortCol, sortUp, columns, selected);
}

int TBatt::Sort(int Column, bool Ascending, const kvx::TUserColumns& columns, int selected) {
  const int user = columns.FieldAt(Column - kFixedColumns);
  const int field = Column < kFixedColumns ? Column : (user < 0 ? -1 : kFixedColumns + user);
  const auto key = [field](const TLowBatt& e) {
    switch (field) {
      case kSerialColumn: return kvx::TextKey(e.Code);
      case kStateColumn: return kvx::NumberKey(e.State);
      case kTimeColumn: return kvx::TimeKey(e.Time);
      case kFixedColumns: return kvx::NumberKey(e.UserID);
      default: return kvx::TextKey(e.User[field - kFixedColumns - 1]);
    }
  };
  if (field >= 0 && field < kFixedColumns + 5) selected = kvx::StableSortBy(Items_, Ascending, key, selected);
  Save();
  return selected;
}

TGridRows TBatt::BatteryGridHead(const PopisType& texts, const kvx::TUserColumns& columns) {
  TGridRows rows;
  rows.Header << texts[kvx::txt::kColSerial] << texts[kvx::txt::kColBattery]
              << texts[kvx::txt::kColLastReception] << columns.Captions();
  rows.Samples << QString::fromUtf16(kTxCodeSample)
               << kvx::LongerText(texts[kvx::txt::kBatteryLow], texts[kvx::txt::kBatteryChanged])
               << kvx::ListTimeSample();
  return rows;
}

TGridRows TBatt::BatteryGridRows(const kvx::TUserColumns& columns) const {
  TGridRows rows = BatteryGridHead(texts_, columns);
  for (const TLowBatt& e : Items_) {
    rows.Cells.push_back(QStringList{e.Code,
                                     texts_[e.State == 0 ? kvx::txt::kBatteryLow : kvx::txt::kBatteryChanged],
                                     kvx::ListTimeText(e.Time)} +
                         columns.Cells(e.UserID, e.User));
    rows.Kinds.push_back(e.State == 0 ? kLowRow : 0);
  }
  rows.BlankRowWhenEmpty();
  return rows;
}

bool TBatt::Save() {
  QStringList lines;
  for (const TLowBatt& e : Items_) {
    const QString line = kvx::ListField(e.Code) + u'#' + QString::number(e.State) + u'#' +
                         kvx::ListTimeText(e.Time) + u'#' + QString::number(e.UserID) + u'#';
    lines << line + kvx::ListUserFields(e.User);
  }
  return file_.Write(lines);
}

void TBatt::Load() {
  Items_.clear();
  const kvx::TListFileContent content = kvx::ReadListFile(FileName(), 8);
  bool damaged = false;
  for (const kvx::TListLine& line : content.Lines) {
    const QStringList& f = line.Fields;
    damaged = damaged || !line.WellFormed || !kvx::ListNumberReadable(f[1]) || !kvx::ListTimeReadable(f[2]) ||
              !kvx::ListNumberReadable(f[3]);
    Items_.push_back(TLowBatt{f[0],
                              kvx::StrToIntDef(f[1], 0),
                              kvx::ParseListTime(f[2]),
                              kvx::StrToIntDef(f[3], 0),
                              {f[4], f[5], f[6], f[7]}});
  }
  file_.Loaded(damaged);
}

void TBatt::RemoveChanged() {
  std::erase_if(Items_, [](const TLowBatt& e) { return e.State > 0; });
  Save();
}

void TBatt::RemoveAt(int Index) {
  if (Index >= 0 && Index < static_cast<int>(Items_.size())) Items_.erase(Items_.begin() + Index);
  Save();
}

void TBatt::RemoveRows(int top, int bottom) {
  const int first = std::max(top - 1, 0);
  const int last = std::min(bottom - 1, static_cast<int>(Items_.size()) - 1);
  if (first <= last) Items_.erase(Items_.begin() + first, Items_.begin() + last + 1);
  Save();
}

void TBatt::Clear() {
  Items_.clear();
  Save();
}

void TBatt::RefreshUserInfo(const TRecords& records) {
  kvx::TUserInfoIndex index(records);
  bool changed = false;
  for (TLowBatt& e : Items_) {
    const kvx::TUserInfo& info = index.Find(e.Code, {}, [](const TData&) { return true; });
    if (e.UserID == info.UserID && e.User == info.User) continue;
    e.UserID = info.UserID;
    e.User = info.User;
    changed = true;
  }
  if (changed) Save();
}

QString TBatt::SerialAtRow(int row) const {
  if (row < 1 || row > static_cast<int>(Items_.size())) return {};
  return kvx::SerialOfCode(Items_[row - 1].Code);
}

void TBatt::FillUserInfo(TLowBatt& entry, const TRecords& records) const {
  kvx::FillUserInfo(
      records, entry.Code, [](const TData&) { return true; }, entry.UserID, entry.User);
}
