#include "receiver/MemoryCodec.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/Texts.h"
#include "receiver/HexText.h"
#include "receiver/RxDef.h"
#include "receiver/RxFunkce.h"

namespace {

constexpr int kFieldCount = 6;

constexpr std::array<QString TData::*, kFieldCount> kFields = {
    &TData::Serial, &TData::Buttons, &TData::Function, &TData::Channels, &TData::Time, &TData::Data};

int FieldIndex(QChar letter) {
  switch (letter.unicode()) {
    case u'S': return 0;
    case u'B': return 1;
    case u'O': return 2;
    case u'K': return 3;
    case u'T': return 4;
    case u'E': return 5;
    default: return -1;
  }
}

// One template item: the field it names (-1 for none) and its position,
// -1 when the three characters are not decimal digits.
struct Item {
  int field = -1;
  int pos = -1;
};

std::vector<Item> ParseTemplate(QStringView tmpl, qsizetype digits) {
  std::vector<Item> items(static_cast<std::size_t>(digits));
  for (qsizetype j = 0; j < digits; ++j) {
    const qsizetype at = 4 * j;
    if (at + 4 > tmpl.size()) break;
    Item& item = items[static_cast<std::size_t>(j)];
    item.field = FieldIndex(tmpl[at]);
    int p = 0;
    bool number = true;
    for (qsizetype k = 1; k <= 3; ++k) {
      const QChar c = tmpl[at + k];
      if (c < u'0' || c > u'9') {
        number = false;
        break;
      }
      p = p * 10 + (c.unicode() - '0');
    }
    item.pos = number ? p : -1;
  }
  return items;
}

bool IsFieldPosition(int p) { return p >= 1 && p <= kMaxTemplatePosition; }

std::array<int, kFieldCount> Lengths(const std::vector<Item>& items) {
  std::array<int, kFieldCount> len{};
  for (const Item& item : items)
    if (item.field >= 0 && IsFieldPosition(item.pos))
      len[static_cast<std::size_t>(item.field)] =
          std::max(len[static_cast<std::size_t>(item.field)], item.pos);
  return len;
}

void ResetComments(TData& r) {
  r.UserID = 0;
  for (QString& u : r.User) u.clear();
  r.TxType = QStringLiteral("-");
  r.SerialPrefix = QStringLiteral("x0");
}

// Writes User1 into the data field from 1-based digit `start`, one code-page
// byte per whole pair, "00" past its end; the field keeps its length.
void WriteUser1(QString& data, const QString& user1, int start) {
  qsizetype c = 0;
  for (qsizetype d = start - 1; d + 1 < data.size(); d += 2, ++c) {
    const QString hex = c < user1.size() ? CharToHex(user1[c]) : QStringLiteral("00");
    data[d] = hex[0];
    data[d + 1] = hex[1];
  }
}

void ShowCodingError() { kvx::ShowMessage(QStringLiteral("Korvenix"), kDataCodingError); }

// For each record digit, the digit whose value its field place holds after
// decoding: itself, or a later digit that names the same place (the later
// one wins). A digit that names no field place holds itself.
std::vector<qsizetype> PlaceHolders(const std::vector<Item>& items) {
  std::vector<qsizetype> holder(items.size());
  std::vector<std::array<qsizetype, kMaxTemplatePosition + 1>> last(kFieldCount);
  for (auto& places : last) places.fill(-1);
  for (std::size_t j = 0; j < items.size(); ++j)
    if (items[j].field >= 0 && IsFieldPosition(items[j].pos))
      last[static_cast<std::size_t>(items[j].field)][static_cast<std::size_t>(items[j].pos)] = qsizetype(j);
  for (std::size_t j = 0; j < items.size(); ++j) {
    const Item& item = items[j];
    holder[j] = item.field >= 0 && IsFieldPosition(item.pos)
                    ? last[static_cast<std::size_t>(item.field)][static_cast<std::size_t>(item.pos)]
                    : qsizetype(j);
  }
  return holder;
}

// The encode template with what it needs of the decode template.
struct EncodeTemplates {
  explicit EncodeTemplates(const TDevice& device)
      : items(ParseTemplate(device.EncodeTemplate, device.EmptyPattern.size())),
        decodeItems(ParseTemplate(device.DecodeTemplate, device.EmptyPattern.size())),
        holders(PlaceHolders(decodeItems)) {}
  std::vector<Item> items;
  std::vector<Item> decodeItems;
  std::vector<qsizetype> holders;
};

// The record's digits rebuilt from its fields into `text`; false when the
// encode template cannot rebuild it.
bool RebuildRaw(const EncodeTemplates& t, const TData& r, QString& text) {
  const bool rawFits = r.Raw.size() == static_cast<qsizetype>(t.items.size());
  text.clear();
  text.reserve(r.Raw.size());
  for (qsizetype j = 0; j < static_cast<qsizetype>(t.items.size()); ++j) {
    const Item& item = t.items[static_cast<std::size_t>(j)];
    if (item.pos < 0) return false;
    if (item.field < 0) continue;
    const QString& field = r.*kFields[static_cast<std::size_t>(item.field)];
    if (item.pos < 1 || item.pos > field.size()) return false;
    const QChar value = field[item.pos - 1];
    // A digit whose field place a later digit took when decoding keeps its
    // own value while that place is unchanged.
    const Item& decoded = t.decodeItems[static_cast<std::size_t>(j)];
    const qsizetype holder = t.holders[static_cast<std::size_t>(j)];
    if (rawFits && holder != j && decoded.field == item.field && decoded.pos == item.pos &&
        r.Raw[holder] == value)
      text += r.Raw[j];
    else
      text += value;
  }
  return text.size() == r.Raw.size();
}

}  // namespace

int User1Start(const QString& model) {
  if (model == u"MK1TRA-S" || model == u"TRAKOV-S") return 1;
  if (model == u"MK8TRA-S") return 2;
  return 0;
}

QString User1OfData(const QString& data, int start) {
  QString text;
  if (start > 0) HexToText(QStringView(data).mid(std::min<qsizetype>(start - 1, data.size())), text);
  return text;
}

bool User1ChangesData(const QString& data, const QString& user1, int start) {
  if (start == 0 || user1 == User1OfData(data, start)) return false;
  QString written = data;
  WriteUser1(written, user1, start);
  return written != data;
}

QString User1AsWritten(QString data, const QString& user1, int start) {
  if (start == 0) return QString();
  WriteUser1(data, user1, start);
  return User1OfData(data, start);
}

QString RawWithUser1(const TDevice& device, TData record, const QString& user1) {
  const int start = User1Start(device.Model);
  if (start > 0 && user1 != User1OfData(record.Data, start)) WriteUser1(record.Data, user1, start);
  QString raw;
  return RebuildRaw(EncodeTemplates(device), record, raw) ? raw : QString();
}

TData BlankRecord(const TDevice& device, int position) {
  const auto len = Lengths(ParseTemplate(device.DecodeTemplate, device.EmptyPattern.size()));
  TData r;
  r.Position = position;
  r.Empty = true;
  r.Raw = device.EmptyPattern;
  for (int f = 0; f < kFieldCount; ++f) r.*kFields[f] = QString(len[static_cast<std::size_t>(f)], u'0');
  ResetComments(r);
  return r;
}

bool DecodeMemory(TDevice& device, QStringView image, TRecords& records) {
  const qsizetype L = device.EmptyPattern.size();
  const std::vector<Item> items = ParseTemplate(device.DecodeTemplate, L);
  for (const Item& item : items)
    if (item.pos < 0 || (item.field >= 0 && !IsFieldPosition(item.pos))) return false;
  const auto len = Lengths(items);
  const int user1 = User1Start(device.Model);
  const int n = std::max(0, device.Positions);

  TRecords out(static_cast<std::size_t>(n) + 1);
  int used = n;
  bool previousErased = false;
  for (int i = 1; i <= n; ++i) {
    TData& r = out[static_cast<std::size_t>(i)];
    const qsizetype offset = static_cast<qsizetype>(i - 1) * L;
    r.Raw = offset < image.size() ? image.mid(offset, L).toString() : QString();
    if (r.Raw.size() < L) r.Raw += QString(L - r.Raw.size(), u'F');
    r.Position = i;
    const bool erased = r.Raw == device.ErasedPattern;
    r.Empty = erased || r.Raw == device.EmptyPattern;
    if (erased && (i == 1 || !previousErased)) used = i - 1;
    previousErased = erased;

    std::array<QString, kFieldCount> fields;
    for (int f = 0; f < kFieldCount; ++f) fields[f] = QString(len[static_cast<std::size_t>(f)], u'0');
    for (qsizetype j = 0; j < L; ++j) {
      const Item& item = items[static_cast<std::size_t>(j)];
      if (item.field >= 0) fields[static_cast<std::size_t>(item.field)][item.pos - 1] = r.Raw[j];
    }
    for (int f = 0; f < kFieldCount; ++f) r.*kFields[f] = std::move(fields[static_cast<std::size_t>(f)]);
    ResetComments(r);
    r.User[0] = User1OfData(r.Data, user1);
  }
  records = std::move(out);
  device.UsedCount = used;
  return true;
}

bool EncodeMemory(TDevice& device, TRecords& records, QString& encodedImage) {
  const int n = std::max(0, device.Positions);
  if (records.empty()) records.emplace_back();
  while (static_cast<int>(records.size()) < n + 1)
    records.push_back(BlankRecord(device, static_cast<int>(records.size())));

  device.UsedCount = std::clamp(device.UsedCount, 0, n);
  int k = 1;
  for (int i = 1; i <= device.UsedCount; ++i) {
    if (records[static_cast<std::size_t>(i)].Empty) continue;
    if (k != i) records[static_cast<std::size_t>(k)] = records[static_cast<std::size_t>(i)];
    records[static_cast<std::size_t>(k)].Position = k;
    ++k;
  }
  device.UsedCount = device.EraseBlock == 2048 ? k - 1 : n;
  for (int i = k; i <= n; ++i) ClearRecord(device, records, i);

  const qsizetype L = device.EmptyPattern.size();
  const EncodeTemplates templates(device);
  const int user1 = User1Start(device.Model);
  encodedImage.clear();
  encodedImage.reserve(static_cast<qsizetype>(n) * L);
  for (int i = 1; i <= n; ++i) {
    TData& r = records[static_cast<std::size_t>(i)];
    if (i > device.UsedCount) {
      encodedImage += device.ErasedPattern;
      continue;
    }
    // The text is rendered from the data field, which is rewritten only when
    // the text was changed: a rendering drops trailing blanks and shows 00h
    // as a blank, so writing it back would change the record.
    if (user1 > 0 && r.User[0] != User1OfData(r.Data, user1)) WriteUser1(r.Data, r.User[0], user1);
    QString text;
    if (!RebuildRaw(templates, r, text)) {
      ShowCodingError();
      return false;
    }
    r.Raw = text;
    encodedImage += r.Raw;
  }
  return true;
}

int PackedCount(const TDevice& device, const TRecords& records) {
  const int last = std::min({device.UsedCount, device.Positions, static_cast<int>(records.size()) - 1});
  int count = 0;
  for (int i = 1; i <= last; ++i)
    if (!records[static_cast<std::size_t>(i)].Empty) ++count;
  return count;
}

void ClearRecord(const TDevice& device, TRecords& records, int position) {
  if (position < 1 || position >= static_cast<int>(records.size())) return;
  TData& r = records[static_cast<std::size_t>(position)];
  r.Empty = true;
  r.Raw = device.EmptyPattern;
  for (QString TData::*field : kFields) r.*field = QString((r.*field).size(), u'0');
  ResetComments(r);
}

bool DecodeMemory(kvx::DataContext& ctx) { return DecodeMemory(ctx.Device, ctx.Image, ctx.Records); }

bool EncodeMemory(kvx::DataContext& ctx) { return EncodeMemory(ctx.Device, ctx.Records, ctx.EncodedImage); }

void ClearRecord(kvx::DataContext& ctx, int position) { ClearRecord(ctx.Device, ctx.Records, position); }

bool CreateBlankMemory(kvx::DataContext& ctx, const QString& model) {
  TDevice device;
  device.Model = model;
  if (!ReadDeviceDef(ctx.AppDir, device, ctx.LanguageTable)) return false;
  if (ctx.LoggedIn) {
    // The receiver's own size: no function table needed.
    ctx.Device.Positions = ctx.Capacity;
  } else {
    TRxFnc& table = ctx.RxFunctions;
    if (!table.Load(model)) return false;
    if (!table.HasTable()) {
      table.ShowNoTable();
      return false;
    }
    ctx.Device = device;
    ctx.Device.Positions = table.RecordCount;
  }
  ctx.Device.UsedCount = ctx.Device.Positions;
  const int n = std::max(0, ctx.Device.Positions);
  TRecords records;
  records.reserve(static_cast<std::size_t>(n) + 1);
  records.emplace_back();
  for (int i = 1; i <= n; ++i) records.push_back(BlankRecord(ctx.Device, i));
  ctx.Records = std::move(records);
  return true;
}
