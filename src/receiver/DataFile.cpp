#include "receiver/DataFile.h"

#include <QHash>
#include <algorithm>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/StrUtils.h"
#include "platform/TextFile.h"
#include "platform/Texts.h"
#include "receiver/MemoryCodec.h"
#include "receiver/RxDef.h"

namespace {

constexpr int kCommentFields = 5;

void Fail(const kvx::DataContext& ctx, int text) { kvx::ShowError(ctx.LanguageTable[text]); }

// Lines 1 to 3: the file's model with its definition, the number of
// positions and the image (upper case). With `againstReceiver`, a logged-in
// receiver must be of the file's model and hold all of its positions.
bool ReadHead(kvx::LineReader& reader, const QString& path, const kvx::DataContext& ctx, bool againstReceiver,
              TDevice& device, QString& image) {
  if (!reader.Open(path)) {
    Fail(ctx, kvx::txt::kCannotOpen);
    return false;
  }
  device = TDevice();
  device.Model = reader.ReadLine();
  if (!ReadDeviceDef(ctx.AppDir, device, ctx.LanguageTable)) {
    Fail(ctx, kvx::txt::kFileModelUnknown);
    return false;
  }
  const auto n = kvx::ParseInt(reader.ReadLine());
  if (!n || *n < 1 || *n > kMaxDataFilePositions) {
    Fail(ctx, kvx::txt::kWrongFormat);
    return false;
  }
  device.Positions = *n;
  if (againstReceiver && ctx.LoggedIn) {
    if (device.Model != ctx.Device.Model) {
      Fail(ctx, kvx::txt::kFileOtherModel);
      return false;
    }
    if (*n > ctx.Capacity) {
      Fail(ctx, kvx::txt::kFileMorePositions);
      return false;
    }
  }
  const qsizetype length = device.EmptyPattern.size();
  image = reader.ReadLine();
  if (length == 0 || image.size() != static_cast<qsizetype>(*n) * length ||
      (againstReceiver && ctx.LoggedIn && ctx.Device.EmptyPattern.size() != length)) {
    Fail(ctx, kvx::txt::kImageMismatch);
    return false;
  }
  if (!kvx::IsHexText(image)) {
    Fail(ctx, kvx::txt::kWrongFormat);
    return false;
  }
  image = image.toUpper();
  return true;
}

// The comment blocks of positions 1 to n into `records`; a wrong position
// or user number is reported once per file and reading goes on.
class CommentReader {
 public:
  explicit CommentReader(const kvx::DataContext& ctx) : ctx_(ctx) {}

  void Read(kvx::LineReader& reader, TRecords& records, int n) {
    for (int i = 1; i <= n && i < static_cast<int>(records.size()) && !reader.Eof(); ++i) {
      TData& r = records[static_cast<std::size_t>(i)];
      ReadCommentLine(reader.ReadLine(), i, r);
      ReadTypeLine(reader.ReadLine(), r);
    }
  }

 private:
  void Error() {
    if (reported_) return;
    reported_ = true;
    Fail(ctx_, kvx::txt::kWrongFormat);
  }

  void ReadCommentLine(const QString& line, int i, TData& r) {
    QString number = line.left(4);
    number.remove(u' ');
    if (kvx::ParseInt(number) != i) Error();
    int field = 0;
    QString text;
    for (qsizetype c = 4; c < line.size() && field < kCommentFields; ++c) {
      if (line[c] != u'#') {
        text += line[c];
        continue;
      }
      if (field == 0) {
        if (const auto id = kvx::ParseInt(text))
          r.UserID = *id;
        else
          Error();
      } else {
        r.User[static_cast<std::size_t>(field - 1)] = text;
      }
      ++field;
      text.clear();
    }
  }

  static void ReadTypeLine(const QString& line, TData& r) {
    r.SerialPrefix = line.size() >= 2 ? line.left(2) : QStringLiteral("x0");
    r.TxType = line.size() > 3 ? line.mid(3) : QStringLiteral("-");
  }

  const kvx::DataContext& ctx_;
  bool reported_ = false;
};

// The trailing blanks of a name, which the image cannot tell from its end.
QString WithoutTrailingBlanks(QString text) {
  qsizetype end = text.size();
  while (end > 0 && text[end - 1] == u' ') --end;
  text.truncate(end);
  return text;
}

// User1 of a record whose data field carries the name from digit `start`,
// given the comment line's text. The comment stands, and the next save or
// upload writes it into the image, unless it is what the writer makes of
// the name the image holds: its "#" and line breaks put as blanks, 00h read
// as a blank, trailing blanks aside, or a longer name whose start the field
// holds. Then the image's name is kept, so that a file this program wrote
// opens and saves unchanged.
QString CommentedUser1(const QString& data, const QString& comment, int start) {
  if (!User1ChangesData(data, comment, start)) return comment;
  const QString name = User1OfData(data, start);
  const QString written = DataFileText(name);
  if (comment.startsWith(written)) {
    const QString longer = name + comment.mid(name.size());
    if (!User1ChangesData(data, longer, start)) return longer;
  }
  if (WithoutTrailingBlanks(comment) == WithoutTrailingBlanks(written)) return name;
  return comment;
}

// After the comment blocks were read into the decoded records, each User1
// settles between the comment and the image (CommentedUser1). A name whose
// writing would leave a record as the empty or the erased pattern gives way
// to the image's: a save would drop the record.
void ReconcileUser1Names(const TDevice& device, TRecords& records) {
  const int start = User1Start(device.Model);
  if (start == 0) return;
  for (std::size_t i = 1; i < records.size(); ++i) {
    TData& r = records[i];
    const QString user1 = CommentedUser1(r.Data, r.User[0], start);
    const auto dropped = [&] {
      const QString raw = RawWithUser1(device, r, user1);
      return raw == device.EmptyPattern || raw == device.ErasedPattern;
    };
    r.User[0] =
        !r.Empty && User1ChangesData(r.Data, user1, start) && dropped() ? User1OfData(r.Data, start) : user1;
  }
}

// The shared reading of Otevri and RestoreDataFile; the context changes only
// when every check has passed.
bool ReadDataFile(kvx::DataContext& ctx, const QString& path) {
  kvx::LineReader reader;
  TDevice fileDevice;
  QString image;
  if (!ReadHead(reader, path, ctx, true, fileDevice, image)) return false;
  TDevice device = ctx.LoggedIn ? ctx.Device : fileDevice;
  if (ctx.LoggedIn) device.Positions = ctx.Capacity;
  const qsizetype length = device.EmptyPattern.size();
  const qsizetype wanted = static_cast<qsizetype>(std::max(0, device.Positions)) * length;
  if (image.size() < wanted) image += device.EmptyPattern.repeated((wanted - image.size()) / length);
  TRecords records;
  if (!DecodeMemory(device, image, records)) {
    Fail(ctx, kvx::txt::kWrongFormat);
    return false;
  }
  CommentReader(ctx).Read(reader, records, fileDevice.Positions);
  ReconcileUser1Names(device, records);
  ctx.Device = device;
  ctx.Image = image;
  ctx.Records = std::move(records);
  return true;
}

QString RawKey(const QString& raw) { return raw.size() >= 8 ? raw.mid(2, 6) : QString(); }

// The raw digits of each current record as a save would write them now, so
// that an edited or added record is found under what it holds, not under
// what was last read or written. Nothing moves: every record is encoded in
// its place; an empty one keeps its digits.
std::vector<QString> CurrentKeys(const kvx::DataContext& ctx, int positions) {
  if (positions < 1) return {QString()};
  TDevice device = ctx.Device;
  device.Positions = positions;
  device.UsedCount = positions;
  device.EraseBlock = 0;
  TRecords records(ctx.Records.begin(), ctx.Records.begin() + positions + 1);
  for (TData& r : records) r.Empty = false;
  QString image;
  const bool encoded = EncodeMemory(device, records, image);
  std::vector<QString> keys(static_cast<std::size_t>(positions) + 1);
  for (std::size_t i = 1; i < keys.size(); ++i) {
    const TData& r = ctx.Records[i];
    keys[i] = RawKey(encoded && !r.Empty ? records[i].Raw : r.Raw);
  }
  return keys;
}

// Fills `r`, field by field, with what it lacks and `from` has. True when a
// field changed.
bool FillMissingComments(TData& r, const TData& from) {
  bool changed = false;
  const auto take = [&changed](auto& field, const auto& value, const auto& unset) {
    if (field != unset || value == unset) return;
    field = value;
    changed = true;
  };
  take(r.UserID, from.UserID, 0);
  for (std::size_t u = 0; u < r.User.size(); ++u) take(r.User[u], from.User[u], QString());
  take(r.TxType, from.TxType, QStringLiteral("-"));
  take(r.SerialPrefix, from.SerialPrefix, QStringLiteral("x0"));
  return changed;
}

// On the models whose image carries User1: the name that `r` reads from its
// image gives way to `comment` when it is only what the writers make of
// it: cut to the field, "#" and line breaks as blanks, 00h and trailing
// blanks as the field reads back. A name that differs was given on the
// receiver and stands, and so does one typed since the image was read.
bool PreferCommentedName(const TDevice& device, TData& r, const QString& comment) {
  const int start = User1Start(device.Model);
  const QString& name = r.User[0];
  if (start == 0 || name.isEmpty() || comment.isEmpty() || comment == name ||
      name != User1OfData(r.Data, start))
    return false;
  if (User1AsWritten(r.Data, comment, start) != name &&
      User1AsWritten(r.Data, DataFileText(comment), start) != name)
    return false;
  // Nor when its writing would leave the record as empty memory: a save would drop it.
  const QString raw = RawWithUser1(device, r, comment);
  if (raw == device.EmptyPattern || raw == device.ErasedPattern) return false;
  r.User[0] = comment;
  return true;
}

// The records of one serial and button among those merged from.
struct KeyGroup {
  std::vector<std::size_t> records;  // in position order
  TData first;                       // field by field, the first of them that has it
  std::size_t paired = 0;            // how many current records took one of them
};

// Each current record that holds a transmitter takes, field by field, what
// it lacks from the records 1 to n of `from` with its raw digits 3 to 8.
// Where several records share them, the k-th current one pairs with the
// k-th of `from`, so that each keeps its own comments; a field still empty
// then, and every field of current records beyond those, comes from the
// first of them that has it. Empty positions take no part: they all share
// one key. True when a field changed.
bool Merge(kvx::DataContext& ctx, const TRecords& from, int n) {
  QHash<QString, KeyGroup> groups;
  for (int k = 1; k <= n; ++k) {
    const TData& f = from[static_cast<std::size_t>(k)];
    const QString key = RawKey(f.Raw);
    if (f.Empty || key.isEmpty()) continue;
    KeyGroup& group = groups[key];
    group.records.push_back(static_cast<std::size_t>(k));
    FillMissingComments(group.first, f);
  }
  bool changed = false;
  const int positions = std::max(0, std::min(ctx.Device.Positions, static_cast<int>(ctx.Records.size()) - 1));
  const std::vector<QString> keys = CurrentKeys(ctx, positions);
  for (int i = 1; i <= positions; ++i) {
    TData& r = ctx.Records[static_cast<std::size_t>(i)];
    if (r.Empty) continue;
    const auto found = groups.find(keys[static_cast<std::size_t>(i)]);
    if (found == groups.end()) continue;
    KeyGroup& group = *found;
    if (group.paired < group.records.size()) {
      const TData& paired = from[group.records[group.paired]];
      if (PreferCommentedName(ctx.Device, r, paired.User[0])) changed = true;
      if (FillMissingComments(r, paired)) changed = true;
    }
    ++group.paired;
    if (PreferCommentedName(ctx.Device, r, group.first.User[0])) changed = true;
    if (FillMissingComments(r, group.first)) changed = true;
  }
  return changed;
}

}  // namespace

QString DataFileText(const QString& text) {
  QString out = kvx::OneLine(text);
  out.replace(u'#', u' ');
  return out;
}

bool SaveDataFile(kvx::DataContext& ctx, const QString& path, kvx::WriteMode mode) {
  const int n = ctx.Device.Positions;
  if (n < 1 || n > kMaxDataFilePositions) {
    Fail(ctx, kvx::txt::kCannotOpen);
    return false;
  }
  // An erased position is kept erased where the packing leaves it empty:
  // without a receiver the encoder writes every position, and would turn
  // the erased memory after the records of a download into empty records.
  std::vector<bool> erased(static_cast<std::size_t>(n) + 1);
  for (int i = 1; i <= n && i < static_cast<int>(ctx.Records.size()); ++i) {
    const TData& r = ctx.Records[static_cast<std::size_t>(i)];
    erased[static_cast<std::size_t>(i)] = r.Empty && r.Raw == ctx.Device.ErasedPattern;
  }
  if (!EncodeMemory(ctx)) return false;
  const qsizetype length = ctx.Device.ErasedPattern.size();
  for (int i = 1; i <= n; ++i) {
    TData& r = ctx.Records[static_cast<std::size_t>(i)];
    if (!erased[static_cast<std::size_t>(i)] || !r.Empty) continue;
    r.Raw = ctx.Device.ErasedPattern;
    ctx.EncodedImage.replace(static_cast<qsizetype>(i - 1) * length, length, r.Raw);
  }
  kvx::TextFileWriter writer(path, mode);
  if (!writer.Open()) {
    Fail(ctx, kvx::txt::kCannotOpen);
    return false;
  }
  writer.WriteLine(ctx.Device.Model);
  writer.WriteLine(QString::number(n));
  writer.WriteLine(ctx.EncodedImage);
  for (int i = 1; i <= n; ++i) {
    const TData& r = ctx.Records[static_cast<std::size_t>(i)];
    QString line = QString::number(i).leftJustified(4, u' ') + QString::number(r.UserID) + u'#';
    for (const QString& user : r.User) line += DataFileText(user) + u'#';
    writer.WriteLine(line);
    // The type line is read by place, so only a line break could harm it.
    QString prefix = kvx::OneLine(r.SerialPrefix);
    if (prefix.size() != 2)
      prefix = prefix.isEmpty() ? QStringLiteral("x0") : prefix.leftJustified(2, u' ', true);
    writer.WriteLine(prefix + u' ' + kvx::OneLine(r.TxType));
  }
  if (!writer.Commit()) {
    Fail(ctx, kvx::txt::kCannotOpen);
    return false;
  }
  return true;
}

bool Otevri(kvx::DataContext& ctx, const QString& path) { return ReadDataFile(ctx, path); }

bool RestoreDataFile(kvx::DataContext& ctx, const QString& path, const QString& currentDataFile) {
  if (!ReadDataFile(ctx, path)) return false;
  if (!currentDataFile.isEmpty()) ImportComments(ctx, currentDataFile);
  return true;
}

bool ImportComments(kvx::DataContext& ctx, const QString& path, bool* changed) {
  kvx::LineReader reader;
  TDevice fileDevice;
  QString image;
  if (!ReadHead(reader, path, ctx, false, fileDevice, image)) return false;
  // The file's records as opening it would show them, names included.
  TRecords fileRecords;
  if (!DecodeMemory(fileDevice, image, fileRecords)) {
    Fail(ctx, kvx::txt::kWrongFormat);
    return false;
  }
  const int n = fileDevice.Positions;
  CommentReader(ctx).Read(reader, fileRecords, n);
  ReconcileUser1Names(fileDevice, fileRecords);
  const bool merged = Merge(ctx, fileRecords, n);
  if (changed) *changed = merged;
  return true;
}

bool MergeComments(kvx::DataContext& ctx, TDevice device, TRecords records) {
  // The digits as a save would write them now: an edited record is found
  // under what it holds, not under what was last read or written.
  QString image;
  EncodeMemory(device, records, image);
  return Merge(ctx, records, std::min(device.Positions, static_cast<int>(records.size()) - 1));
}
