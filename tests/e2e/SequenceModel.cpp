#include "SequenceModel.h"

#include <QFile>
#include <QVariant>
#include <algorithm>

#include "platform/MessageBox.h"
#include "platform/Texts.h"

namespace kvx::test::seq {
namespace {

namespace txt = kvx::txt;

// Hex digits of a stored name: two per character, so an image keeps at most 16 characters of it.
constexpr int kNameDigits = 32;

QString NameHex(const QString& name) {
  // Each of the first 16 characters becomes its code in two uppercase hex digits, and missing ones
  // become "00"; "Ab" gives "4162" followed by 28 zeros.
  QString hex;
  for (int c = 0; c < kNameDigits / 2; ++c)
    hex += c < name.size() ? QStringLiteral("%1").arg(name[c].unicode(), 2, 16, QChar(u'0')).toUpper()
                           : QStringLiteral("00");
  return hex;
}

// Byte 00 reads as a blank; blanks at the end go.
QString NameOf(const QString& hex) {
  QString name;
  // An odd trailing digit is ignored; "4162" followed by zeros reads back as "Ab".
  for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
    const int b = hex.mid(i, 2).toInt(nullptr, 16);
    name += b == 0 ? QChar(u' ') : QChar(b);
  }
  while (name.endsWith(u' ')) name.chop(1);
  return name;
}

// The 14 leading digits of a cell in the order DecodeCell cuts them: function 2, serial 5, buttons
// 1, channels 2, time 4.
QString Fields(const Tx& tx) { return tx.function + tx.serial + tx.buttons + tx.channels + tx.time; }

// Line separator of the sequence file. Since it also follows the last line, a split leaves one
// empty string at the end.
const QString kCrLf = QStringLiteral("\r\n");

Tx CommentsOf(const Tx& from) {
  // The four fields a file keeps in its comment lines instead of in the image.
  Tx c;
  c.userId = from.userId;
  c.user = from.user;
  c.txType = from.txType;
  c.prefix = from.prefix;
  return c;
}

// Overwrites only the comment fields and leaves the image fields of tx as they are; passing Tx()
// blanks them.
void CopyComments(Tx& tx, const Tx& comments) {
  tx.userId = comments.userId;
  tx.user = comments.user;
  tx.txType = comments.txType;
  tx.prefix = comments.prefix;
}

// The record an empty position becomes when the add command starts from no row.
Tx Cleared(const QString& model) {
  // Models with a head digit start it at "0"; the other fields keep Tx's defaults.
  Tx tx;
  if (FindModel(model)->head) tx.head = QStringLiteral("0");
  return tx;
}

// Input types ("A...") keep these button digits as their input states.
const std::array<std::pair<QString, QString>, 5> kInputStates{
    {{QStringLiteral("3"), QStringLiteral("A=0,B=0")},
     {QStringLiteral("6"), QStringLiteral("A=1,B=0")},
     {QStringLiteral("9"), QStringLiteral("A=0,B=1")},
     {QStringLiteral("C"), QStringLiteral("A=1,B=1")},
     {QStringLiteral("F"), QStringLiteral("Ini")}}};

QString ButtonsText(const QString& code, const QString& digit) {
  // Only codes starting with 'A' translate, and only the five listed digits; any other digit, or
  // any other code, is returned unchanged.
  if (code.startsWith(u'A'))
    for (const auto& [d, text] : kInputStates)
      if (d == digit) return text;
  return digit;
}

QString DigitOf(const QString& code, const QString& buttons) {
  // Inverse of ButtonsText, so a history entry's text leads back to the digit that was received.
  if (code.startsWith(u'A'))
    for (const auto& [d, text] : kInputStates)
      if (text == buttons) return d;
  return buttons;
}

// Two button values share a button; never when either is not hex.
bool ButtonsShare(const QString& a, const QString& b) {
  bool okA = false, okB = false;
  const int x = a.toInt(&okA, 16), y = b.toInt(&okB, 16);
  if (!okA || !okB || a.isEmpty() || b.isEmpty() || x < 0 || y < 0) return false;
  // Values above 15 count as 15, so they share with any nonzero value. Example: "3" and "6" give 3
  // & 6 = 2 and share, while "1" and "2" give 0 and do not.
  return (std::min(x, 15) & std::min(y, 15)) != 0;
}

}  // namespace

// The name as it reads back from an image: at most 16 characters, trailing blanks dropped, so "  x
// " gives "  x".
QString StoredName(const QString& name) { return NameOf(NameHex(name)); }

std::optional<QByteArray> CodePageBytes(const QString& text) {
  // Latin-1 letters that the code page keeps at the same byte, and Czech ones that it moves.
  static const QString same = QStringLiteral("\u00E1\u00E9\u00ED\u00F3\u00FD\u00C4\u00F6");
  // Characters outside printable ASCII, the listed Latin-1 letters and these six map to no byte,
  // and the whole text is then rejected. Empty text gives an empty array, not nullopt.
  static const std::map<QChar, char> czech{{QChar(0x010D), char(0xE8)}, {QChar(0x0159), char(0xF8)},
                                           {QChar(0x0161), char(0x9A)}, {QChar(0x017E), char(0x9E)},
                                           {QChar(0x011B), char(0xEC)}, {QChar(0x016F), char(0xF9)}};
  QByteArray bytes;
  for (const QChar c : text) {
    if ((c.unicode() >= 0x20 && c.unicode() < 0x7F) || same.contains(c)) {
      bytes += char(c.unicode());
    } else if (const auto found = czech.find(c); found != czech.end()) {
      bytes += found->second;
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

QString Reception::Describe() const {
  // Indexed by the numeric value of `during`, so this list follows the order of the enum's values.
  static const char* const during[] = {"waits", "cancels", "clicks Online", "clicks Download"};
  // Gives "r <digit> <code> <position>" with the position in uppercase hex ("A" for 10) or "-"
  // when negative. The failure part is added only when reads failed.
  return QStringLiteral("r %1 %2 %3%4")
             .arg(Digit(), code, position < 0 ? QStringLiteral("-") : QString::number(position, 16).toUpper(),
                  low ? QStringLiteral(" low") : QString()) +
         (failures == 0 ? QString()
                        : QStringLiteral(", %1 reads fail, the user %2")
                              .arg(failures)
                              .arg(QLatin1String(during[static_cast<int>(this->during)])));
}

const RecordModel& ReceiverModel() {
  // 46 digits make a cell: 14 field digits and 32 name digits, with no head digit.
  static const RecordModel m{QStringLiteral("MK1TRA-S"), 46, false, 500, 1};
  return m;
}

const RecordModel& OtherModel() {
  // 48 digits: the 14 field digits, two head digits and 32 name digits.
  static const RecordModel m{QStringLiteral("MK8TRA-S"), 48, true, 500, 0};
  return m;
}

// Returns null for any name but the two models, so callers must pass a known model.
const RecordModel* FindModel(const QString& name) {
  if (name == ReceiverModel().name) return &ReceiverModel();
  if (name == OtherModel().name) return &OtherModel();
  return nullptr;
}

QString EncodeCell(const RecordModel& m, const Cell& cell) {
  // Empty positions are written as a full cell of '0' (zero) or 'F' (erased), and DecodeCell
  // recognises both.
  if (cell.kind == Cell::Zero) return QString(m.length, u'0');
  if (cell.kind == Cell::Erased) return QString(m.length, u'F');
  // The other model names its first data place twice: both digits hold it.
  const QString head = m.head ? cell.tx.head + cell.tx.head : QString();
  // For the other model: 14 field digits, the head digit twice, then the name, 48 digits in all.
  return Fields(cell.tx) + head + NameHex(cell.tx.user[0]);
}

Cell DecodeCell(const RecordModel& m, const QString& raw) {
  Cell cell;
  // Only an exact all-'0' or all-'F' cell counts as empty; any other content is parsed as a
  // record.
  if (raw == QString(m.length, u'0')) {
    cell.kind = Cell::Zero;
    return cell;
  }
  if (raw == QString(m.length, u'F')) return cell;
  cell.kind = Cell::Record;
  Tx& tx = cell.tx;
  tx.function = raw.mid(0, 2);
  tx.serial = raw.mid(2, 5);
  tx.buttons = raw.mid(7, 1);
  tx.channels = raw.mid(8, 2);
  tx.time = raw.mid(10, 4);
  qsizetype at = 14;
  if (m.head) {
    // Of the two head digits, the second is read and the first is skipped, and the name starts
    // after both.
    tx.head = raw.mid(15, 1);
    at = 16;
  }
  tx.user[0] = NameOf(raw.mid(at, kNameDigits));
  return cell;
}

std::vector<Cell> DecodeImage(const RecordModel& m, const QString& image, int positions) {
  // Index 0 stays unused, so cells[i] is position i.
  std::vector<Cell> cells(static_cast<std::size_t>(positions) + 1);
  for (int i = 1; i <= positions; ++i) {
    const QString raw = image.mid(static_cast<qsizetype>(i - 1) * m.length, m.length);
    // A short or missing piece is padded with 'F', so positions past the image's end read as
    // erased.
    cells[std::size_t(i)] = DecodeCell(m, raw.leftJustified(m.length, u'F'));
  }
  return cells;
}

std::optional<FileData> ReadFile(const QString& path, QString* why) {
  // Writes the reason when the caller asked for one and returns no data.
  const auto fail = [why](const QString& reason) {
    if (why) *why = reason;
    return std::optional<FileData>();
  };
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot be read"));
  // The file is Latin-1 text with CRLF lines: model, position count, the image on one line, then
  // two lines per position.
  const QStringList lines = QString::fromLatin1(f.readAll()).split(kCrLf);
  FileData file;
  file.model = lines.value(0);
  const RecordModel* m = FindModel(file.model);
  if (!m) return fail(QStringLiteral("unknown model ") + file.model);
  bool number = false;
  file.n = lines.value(1).toInt(&number);
  if (!number || file.n < 1) return fail(QStringLiteral("no number of positions"));
  const QString image = lines.value(2);
  // The image must be exactly n cells long. For the receiver model and n = 3 that is 138 digits.
  if (image.size() != static_cast<qsizetype>(file.n) * m->length) return fail(QStringLiteral("image length"));
  file.cells = DecodeImage(*m, image, file.n);
  file.comments.resize(std::size_t(file.n) + 1);
  // 3 header lines, 2 per position, and the empty string left after the final CRLF. For n = 2 that
  // is 8 strings.
  if (lines.size() != 3 + 2 * file.n + 1 || !lines.last().isEmpty())
    return fail(QStringLiteral("%1 lines for %2 positions").arg(lines.size()).arg(file.n));
  for (int i = 1; i <= file.n; ++i) {
    const QString line = lines[2 * i + 1];
    const QString type = lines[2 * i + 2];
    // A comment line starts with its position padded with blanks to four characters, as WriteFile
    // writes it.
    if (line.left(4) != QString::number(i).leftJustified(4, u' '))
      return fail(QStringLiteral("comment line %1: %2").arg(i).arg(line));
    const QStringList parts = line.mid(4).split(u'#');
    // The six parts are the user id, four user fields and the empty rest after the closing '#'. A
    // '#' inside a field makes the count wrong and rejects the file.
    if (parts.size() != 6 || !parts[5].isEmpty()) return fail(QStringLiteral("comment fields: ") + line);
    Tx& c = file.comments[std::size_t(i)];
    // A user id that is not a number reads as 0.
    c.userId = parts[0].toInt();
    for (int u = 0; u < 4; ++u) c.user[std::size_t(u)] = parts[u + 1];
    // The type line is a two-character prefix, a blank, then the type text.
    if (type.size() < 3 || type[2] != u' ') return fail(QStringLiteral("type line: ") + type);
    c.prefix = type.left(2);
    c.txType = type.mid(3);
  }
  return file;
}

void WriteFile(const QString& path, const FileData& file) {
  // The model must be known, since the result of FindModel is dereferenced.
  const RecordModel& m = *FindModel(file.model);
  QString text = file.model + kCrLf + QString::number(file.n) + kCrLf;
  for (int i = 1; i <= file.n; ++i) text += EncodeCell(m, file.cells[std::size_t(i)]);
  text += kCrLf;
  for (int i = 1; i <= file.n; ++i) {
    const Tx& c = file.comments[std::size_t(i)];
    text += QString::number(i).leftJustified(4, u' ') + QString::number(c.userId) + u'#' + c.user[0] + u'#' +
            c.user[1] + u'#' + c.user[2] + u'#' + c.user[3] + u'#' + kCrLf;
    text += c.prefix + u' ' + c.txType + kCrLf;
  }
  QFile f(path);
  // Owner read and write permission is set before opening, so a read-only file from an earlier
  // step can be replaced.
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text.toLatin1());
}

QString Describe(const FileData& file) {
  QString d = file.model + QStringLiteral(" n=%1:").arg(file.n);
  for (int i = 1; i <= file.n; ++i) {
    const Cell& c = file.cells[std::size_t(i)];
    const Tx& k = file.comments[std::size_t(i)];
    if (c.kind == Cell::Record)
      d += QStringLiteral(" %1=%2/%3[%4 %5 %6 %7]")
               .arg(i)
               .arg(c.tx.serial + c.tx.buttons, c.tx.user[0])
               .arg(k.userId)
               .arg(k.user[0], k.user[1], k.prefix);
    else if (c.kind == Cell::Zero)
      d += QStringLiteral(" %1=0").arg(i);
    else if (i == 1 || file.cells[std::size_t(i - 1)].kind != Cell::Erased)
      d += QStringLiteral(" %1=F..").arg(i);
  }
  return d;
}

Memory Blank(const QString& model, int positions, bool packs) {
  Memory memory;
  memory.model = model;
  memory.packs = packs;
  memory.positions = positions;
  // A blank memory counts every position as used; Decode and Encode narrow the count.
  memory.used = positions;
  // Index 0 stays unused so that at[i] is position i.
  memory.at.assign(std::size_t(positions) + 1, Slot());
  return memory;
}

Memory Decode(const QString& model, int positions, bool packs, const std::vector<Cell>& image) {
  Memory memory = Blank(model, positions, packs);
  bool previousErased = false;
  for (int i = 1; i <= positions; ++i) {
    // Positions past the end of the image read as zero cells, that is, empty but not erased.
    const Cell cell = i < static_cast<int>(image.size()) ? image[std::size_t(i)] : Cell{Cell::Zero, {}};
    const bool erased = cell.kind == Cell::Erased;
    // The used count ends before the last erased record that follows one that is not.
    if (erased && !previousErased) memory.used = i - 1;
    previousErased = erased;
    // Zero and erased cells both leave the slot empty; only erased ones are also remembered in
    // `erased`.
    if (cell.kind == Cell::Record) memory.at[std::size_t(i)] = cell.tx;
    if (erased) memory.erased.insert(i);
  }
  return memory;
}

std::vector<Cell> Encode(Memory& memory) {
  const int n = memory.positions;
  // Packing moves records over every empty position before the last and clears the rest.
  memory.ghosts.clear();
  while (static_cast<int>(memory.at.size()) < n + 1) memory.at.emplace_back();
  // Records past the used count are not moved, and the reset below clears them.
  memory.used = std::clamp(memory.used, 0, n);
  int k = 1;
  for (int i = 1; i <= memory.used; ++i)
    if (memory.at[std::size_t(i)]) memory.at[std::size_t(k++)] = memory.at[std::size_t(i)];
  // Without packing every position counts as used, so the image also writes the empty tail as zero
  // or erased cells. With packing only the records are written.
  memory.used = memory.packs ? k - 1 : n;
  // Example: n = 5, used = 4, records at 1, 3 and 5. Positions 1 and 3 pack to 1 and 2, so k = 3.
  // Positions 3 to 5 are cleared, which drops the record at 5, and a packing memory ends with used
  // = 2.
  for (int i = k; i <= n; ++i) memory.at[std::size_t(i)].reset();
  // What was erased and is still empty stays erased; the packed records took the rest.
  std::erase_if(memory.erased, [k](int i) { return i < k; });
  std::vector<Cell> image(std::size_t(n) + 1);
  // Cells past the used count keep their default value.
  for (int i = 1; i <= memory.used; ++i)
    image[std::size_t(i)] = i < k                    ? Cell{Cell::Record, *memory.at[std::size_t(i)]}
                            : memory.erased.count(i) ? Cell{Cell::Erased, {}}
                                                     : Cell{Cell::Zero, {}};
  return image;
}

// Takes the memory by value, so its packing does not touch the caller's memory. SaveFile encodes
// the model's own memory after this.
FileData FileOf(Memory memory) {
  FileData file;
  file.model = memory.model;
  file.n = memory.positions;
  file.cells = Encode(memory);
  file.comments.resize(std::size_t(file.n) + 1);
  for (int i = 1; i <= file.n; ++i) {
    Cell& cell = file.cells[std::size_t(i)];
    if (cell.kind != Cell::Record) continue;
    file.comments[std::size_t(i)] = CommentsOf(cell.tx);
    // An image holds no comment but the name.
    CopyComments(cell.tx, Tx());
    // Example: a 20-character comment name leaves its first 16 characters in the image, while the
    // comment keeps all 20.
    cell.tx.user[0] = StoredName(file.comments[std::size_t(i)].user[0]);
  }
  return file;
}

QString Describe(const Memory& memory) {
  QString d = memory.model + QStringLiteral(" positions=%1 used=%2 size=%3:")
                                 .arg(memory.positions)
                                 .arg(memory.used)
                                 .arg(memory.at.size() - 1);
  for (int i = 1; i < static_cast<int>(memory.at.size()); ++i)
    if (const Slot& s = memory.at[std::size_t(i)])
      d += QStringLiteral(" %1=%2/%3[%4 %5 %6 %7]")
               .arg(i)
               .arg(s->serial + s->buttons, s->user[0])
               .arg(s->userId)
               .arg(s->user[1], s->txType, s->prefix);
  return d;
}

void Apply(const Change& change, Tx& tx) {
  if (change.serial) tx.serial = *change.serial;
  if (change.buttons) tx.buttons = *change.buttons;
  if (change.name) tx.user[0] = *change.name;
  if (change.txType) tx.txType = *change.txType;
  if (change.prefix) tx.prefix = *change.prefix;
  if (change.userId) tx.userId = *change.userId;
  if (change.user2) tx.user[1] = *change.user2;
}

// The receiver image starts as given and is replaced only by Upload.
Model::Model(std::vector<Cell> rx, QString appDir) : receiver(std::move(rx)), appDir_(std::move(appDir)) {}

std::optional<FileData> Model::File(const QString& file) const {
  // Files saved in this run are found under their path before the disk is tried; a backup download
  // is kept under the empty path.
  const auto w = written.find(file);
  if (w != written.end()) return w->second;
  return ReadFile(file);
}

int Model::Ask(int textNumber) {
  messages << text(textNumber);
  // The message is logged before the scripted answer is taken, so messages show what was asked.
  return answers->answer();
}

void Model::Error(int textNumber) { messages << text(textNumber); }

bool Model::Prompt(int textNumber) {
  const int a = Ask(textNumber);
  // Cancel stops the caller, Yes stops it only if saving fails, and any other answer goes on
  // without saving.
  if (a == IdCancel) return false;
  return a != IdYes || SaveAll();
}

bool Model::SaveFile(const QString& target) {
  // The file is built before the memory is packed. Both pack the same way, so the shown memory
  // then matches the saved image.
  written[target] = FileOf(memory);
  Encode(memory);
  downloadedOverFile = false;
  return true;
}

bool Model::SaveFileAs(QString& target) {
  const QString call = QStringLiteral("Save ") + target;
  calls << call;
  const QString chosen = answers->choose(call);
  // An empty choice means the dialog was cancelled; the target then keeps its old value.
  if (chosen.isEmpty()) return false;
  target = chosen;
  return SaveFile(target);
}

bool Model::SaveCurrent() {
  // Without a path this goes through Save As, which fills `path` with the chosen name.
  saved = path.isEmpty() ? SaveFileAs(path) : SaveFile(path);
  return saved;
}

bool Model::SaveAll() {
  if (fileOpen) return SaveCurrent();
  if (downloaded) {
    // With no file open, New keeps the downloaded memory when logged in, so the downloaded records
    // become the new file that is then saved.
    New();
    return fileOpen && SaveCurrent();
  }
  return true;
}

void Model::New() {
  // Unsaved changes to an open file are asked about first; cancel or a failed save keeps
  // everything as it was.
  if (fileOpen && !saved && !Prompt(txt::kAskSaveChanges)) return;
  const bool wasOpen = fileOpen;
  if (!loggedIn) {
    calls << QStringLiteral("New");
    const QString model = answers->choose(QStringLiteral("New"));
    if (model.isEmpty()) return;
    // When logged out, the user picks the model, and the memory gets that model's number of new
    // positions without packing.
    memory = Blank(model, FindModel(model)->newPositions, false);
  }
  if (wasOpen) {
    // Replacing an open file: logged in, the memory keeps the receiver's model, capacity and
    // packing. Logged out with no file open before, the memory shown stays as it is.
    memory = loggedIn ? Blank(memory.model, Capacity(), memory.packs)
                      : Blank(memory.model, FindModel(memory.model)->newPositions, false);
    saved = true;
    path.clear();
    changed = true;
  }
  fileOpen = true;
  uploadable = true;
  RefreshLists();
}

bool Model::Read(const QString& file) {
  const std::optional<FileData> data = File(file);
  if (!data) return false;
  // Logged in, a file must be of the shown model and fit the receiver; each refusal shows its own
  // error.
  if (loggedIn && data->model != memory.model) {
    Error(txt::kFileOtherModel);
    return false;
  }
  if (loggedIn && data->n > Capacity()) {
    Error(txt::kFileMorePositions);
    return false;
  }
  // Logged in, the memory gets the receiver's full capacity, and positions past the file's count
  // stay empty.
  const int positions = loggedIn ? Capacity() : data->n;
  Memory read = Decode(data->model, positions, loggedIn && memory.packs, data->cells);
  // The comment's name stands: the sequences' names hold no "#", line
  // break or trailing blank and fit the image, so a comment that is not the
  // image's name was edited by hand.
  for (int i = 1; i <= data->n; ++i)
    if (Slot& s = read.at[std::size_t(i)]) CopyComments(*s, data->comments[std::size_t(i)]);
  memory = std::move(read);
  return true;
}

void Model::Open() {
  // A cancel here, an empty choice or a file that fails to read leaves the current state
  // untouched.
  if (!AskBeforeReplacing(txt::kAskSaveBeforeOpen)) return;
  calls << QStringLiteral("Open");
  const QString chosen = answers->choose(QStringLiteral("Open"));
  if (chosen.isEmpty() || !Read(chosen)) return;
  path = chosen;
  saved = true;
  downloadedOverFile = false;
  fileOpen = true;
  changed = true;
  uploadable = true;
  RefreshLists();
}

bool Model::Merge(const std::vector<Tx>& from) {
  bool any = false;
  // A field is set only while it still holds its unset value and the offered value is not unset,
  // so a field is never overwritten once filled.
  const auto take = [&any](auto& field, const auto& value, const auto& unset) {
    if (field != unset || value == unset) return;
    field = value;
    any = true;
  };
  const auto takeAll = [&take](Tx& tx, const Tx& f) {
    take(tx.userId, f.userId, 0);
    for (std::size_t u = 0; u < tx.user.size(); ++u) take(tx.user[u], f.user[u], QString());
    take(tx.txType, f.txType, QStringLiteral("-"));
    take(tx.prefix, f.prefix, QStringLiteral("x0"));
  };
  // A name read from the image that is only the start of the comment gives
  // way to the comment. (The sequences' names end in no blank and hold no
  // "#", and none typed is the start of a longer one.)
  const auto takeName = [&any](Tx& tx, const QString& comment) {
    // The name changes only when the image name is exactly what the comment stores as. Example:
    // the image holds "Front gate key 0" and the comment holds "Front gate key 01".
    if (tx.user[0].isEmpty() || comment.isEmpty() || comment == tx.user[0] ||
        StoredName(comment) != tx.user[0])
      return;
    tx.user[0] = comment;
    any = true;
  };
  // Records of one serial and button pair in order; a field still empty,
  // and every field of current ones beyond them, comes from the first that
  // has it.
  std::map<QString, int> paired;
  // `paired` counts how often each key has come up so far, so the k-th record of a key first takes
  // from the k-th source record of that key.
  for (int i = 1; i <= memory.Last(); ++i) {
    Slot& s = memory.at[std::size_t(i)];
    if (!s) continue;
    std::vector<const Tx*> same;
    for (const Tx& f : from)
      if (f.Key() == s->Key()) same.push_back(&f);
    const int k = paired[s->Key()]++;
    if (k < static_cast<int>(same.size())) {
      takeName(*s, same[std::size_t(k)]->user[0]);
      takeAll(*s, *same[std::size_t(k)]);
    }
    // Then the first named source record may still lengthen the name, and every source record, in
    // order, fills fields that are still empty.
    const auto named =
        std::find_if(same.begin(), same.end(), [](const Tx* f) { return !f->user[0].isEmpty(); });
    if (named != same.end()) takeName(*s, (*named)->user[0]);
    for (const Tx* f : same) takeAll(*s, *f);
  }
  return any;
}

namespace {

// A file's records with their comments, as the merge reads them: empty
// positions take no part.
std::vector<Tx> MergeSource(const FileData& file) {
  // Both zero and erased positions are skipped, and each record takes the comments of its own
  // position.
  std::vector<Tx> from;
  for (int i = 1; i <= file.n; ++i) {
    const Cell& c = file.cells[std::size_t(i)];
    if (c.kind != Cell::Record) continue;
    Tx tx = c.tx;
    CopyComments(tx, file.comments[std::size_t(i)]);
    from.push_back(tx);
  }
  return from;
}

}  // namespace

void Model::OpenBackup() {
  if (!AskBeforeReplacing(txt::kAskSaveBeforeOpen)) return;
  // The call names the application directory's Backup folder, so the log shows where the dialog
  // starts.
  const QString call = QStringLiteral("Backup ") + appDir_ + QStringLiteral("/Backup");
  calls << call;
  const QString chosen = answers->choose(call);
  if (chosen.isEmpty() || !Read(chosen)) return;
  // The current file's comments merged, the battery list takes the records' user data.
  if (!path.isEmpty()) {
    if (const auto current = File(path)) Merge(MergeSource(*current));
    RefreshBattery();
  }
  fileOpen = true;
  saved = false;
  changed = true;
  uploadable = true;
}

void Model::Close() {
  if (fileOpen && !saved && !Prompt(txt::kAskSaveChanges)) return;
  // Closing keeps the memory's records; only the file link and flag go.
  path.clear();
  fileOpen = false;
}

void Model::Save() { SaveAll(); }

void Model::SaveAs() {
  // With no file, New makes one first. If New is cancelled there is nothing to save as.
  if (!fileOpen) {
    New();
    if (!fileOpen) return;
  }
  saved = SaveFileAs(path);
}

void Model::Import() {
  // Any answer but Yes, an empty choice or an unreadable file ends the import with nothing
  // changed.
  if (Ask(txt::kAskImportComments) != IdYes) return;
  calls << QStringLiteral("Open");
  const QString chosen = answers->choose(QStringLiteral("Open"));
  if (chosen.isEmpty()) return;
  const std::optional<FileData> file = File(chosen);
  if (!file) return;
  // Only a merge that filled something marks the file unsaved. The battery list is refreshed
  // either way.
  if (Merge(MergeSource(*file))) {
    saved = false;
    changed = true;
  }
  RefreshBattery();
}

void Model::CompleteLogin() {
  // Login always switches the shown memory to the receiver model with packing on.
  memory.model = ReceiverModel().name;
  // A file of a larger memory keeps its positions.
  memory.positions = std::max(Capacity(), memory.positions);
  memory.packs = true;
  loggedIn = true;
  // The records shown are a blank memory, or the open file's.
  if (!fileOpen) {
    memory = Blank(memory.model, Capacity(), true);
    uploadable = false;
  }
  // A file open at login counts as changed against the receiver; a blank memory does not.
  changed = fileOpen;
}

bool Model::Login() {
  if (fileOpen && memory.model != ReceiverModel().name) {
    // A Yes still goes through Close, which may ask to save; if the file is still open, login
    // fails.
    if (Ask(txt::kAskCloseOtherModelFile) == IdYes) Close();
    if (fileOpen) return false;
  }
  // With no password set, login needs no dialog.
  if (!password.isEmpty() && !LoginDialog()) return false;
  CompleteLogin();
  return true;
}

bool Model::LoginDialog() {
  // Loops until the scripted dialog is cancelled (nullopt) or the password matches, showing an
  // error for each wrong try.
  while (const std::optional<Typed> typed = answers->type(QStringLiteral("Login"))) {
    if (typed->text.size() > 16)
      Error(txt::kLoginPasswordTooLong);
    else if (typed->text == password)
      return true;
    else
      Error(txt::kWrongPassword);
  }
  return false;
}

std::optional<QString> Model::ChangeDialog() {
  while (const std::optional<Typed> typed = answers->type(QStringLiteral("Change"))) {
    const QString& fresh = typed->text;
    // Checks run in this order, and only the first failing one is reported for each try.
    if (typed->old != password)
      Error(txt::kWrongPassword);
    else if (fresh.size() > 16)
      Error(txt::kLoginPasswordTooLong);
    else if (!CodePageBytes(fresh))
      Error(txt::kNameNotInCodePage);
    else if (fresh.endsWith(u' '))
      Error(txt::kPasswordEndsWithBlank);
    else if (fresh != password)
      return fresh;
    // The same password again: the dialog stays without a word.
  }
  return std::nullopt;
}

bool Model::AskBeforeReplacing(int textNumber) {
  // With no file open, only a changed, unsaved receiver memory is asked about.
  if (!fileOpen) return MemoryDropQuery(textNumber);
  return saved || Prompt(textNumber);
}

bool Model::MemoryDropQuery(int textNumber) {
  // Asks only when logged in, with no file, and the memory was changed and not saved; otherwise
  // the caller goes on.
  if (!loggedIn || fileOpen || saved || !changed) return true;
  const int a = Ask(textNumber);
  if (a == IdCancel) return false;
  if (a == IdYes) {
    // Save As creates a file from the memory through New; a cancelled save stops the caller.
    SaveAs();
    if (!saved) return false;
  }
  return true;
}

bool Model::Logout() {
  if (!MemoryDropQuery(txt::kAskSaveChanges)) return false;
  // Online mode ends before logout, and the memory is no longer counted as changed.
  StopOnline();
  loggedIn = false;
  changed = false;
  return true;
}

void Model::LoginCommand() {
  if (loggedIn)
    Logout();
  else
    Login();
}

void Model::Download(bool backup, bool fails) {
  if (!loggedIn && !Login()) return;
  // The receiver's records replace the shown ones: unsaved changes are asked about first.
  if (!AskBeforeReplacing(txt::kAskSaveChanges)) return;
  // Online mode stops for the transfer and starts again after it, unless the transfer failed.
  pending.reset();
  // A failed read leaves the memory as it was and ends online mode.
  if (fails) {
    messages << text(txt::kCommError) + u' ' + text(txt::kReasonNotRead);
    online = false;
    return;
  }
  const bool merge = fileOpen;
  Memory before = memory;
  // The transfer reads up to the first erased record: it ends the records.
  std::vector<Cell> image = receiver;
  const auto end =
      std::find_if(image.begin() + 1, image.end(), [](const Cell& c) { return c.kind == Cell::Erased; });
  std::fill(end, image.end(), Cell());
  memory = Decode(memory.model, Capacity(), memory.packs, image);
  // A backup is stored under the empty path, and the memory is packed the same way so it matches
  // the backup.
  if (backup) {
    written[QString()] = FileOf(memory);
    Encode(memory);
  }
  changed = false;
  downloaded = true;
  uploadable = true;
  // The receiver's records leave nothing unsaved; an open file keeps what it had.
  if (!merge) saved = true;
  downloadedOverFile = merge;
  // The memory that was shown before is packed, and its records fill empty fields of the
  // downloaded records, matched by key.
  if (merge) {
    Encode(before);
    std::vector<Tx> from;
    for (int i = 1; i <= before.Last(); ++i)
      if (before.at[std::size_t(i)]) from.push_back(*before.at[std::size_t(i)]);
    Merge(from);
    RefreshBattery();
  }
}

void Model::Upload() {
  if (!loggedIn && !Login()) return;
  if (!uploadable) {
    Error(txt::kNothingToUpload);
    return;
  }
  int packed = 0;
  // Records are counted only up to the used count, since Encode drops records beyond it.
  for (int i = 1; i <= std::min(memory.used, memory.Last()); ++i)
    if (memory.at[std::size_t(i)]) ++packed;
  // The receiver takes the records that fit; the others stay with the user.
  const bool fits = packed <= Capacity();
  // The error does not stop the upload; the user can still confirm it, and records past capacity
  // are cut below.
  if (!fits) Error(txt::kFileMorePositions);
  if (Ask(txt::kAskUpload) != IdYes) return;
  pending.reset();
  std::vector<int> before;
  for (int i = 1; i <= memory.Last(); ++i)
    if (memory.at[std::size_t(i)]) before.push_back(i);
  std::vector<Cell> image = Encode(memory);
  std::vector<int> after;
  for (int i = 1; i <= memory.Last(); ++i)
    if (memory.at[std::size_t(i)]) after.push_back(i);
  // Packing moved records away from where the open file keeps them.
  if (fileOpen && after != before) saved = false;
  // The receiver gets no comment fields, only names cut to what an image stores.
  for (std::size_t i = 1; i < image.size(); ++i) {
    Cell& c = image[i];
    if (c.kind != Cell::Record) continue;
    const QString name = c.tx.user[0];
    CopyComments(c.tx, Tx());
    c.tx.user[0] = StoredName(name);
  }
  // The image takes exactly the receiver's capacity: extra positions are cut and missing ones are
  // default cells.
  image.resize(std::size_t(Capacity()) + 1);
  receiver = std::move(image);
  // Changes count as sent only when every record fit.
  if (fits) changed = false;
}

int Model::TakeFreePosition() {
  const int n = memory.Last();
  int i = 1;
  while (i <= n && memory.at[std::size_t(i)]) ++i;
  // With every position holding a record, 0 tells the caller that nothing was taken.
  if (i > n) {
    Error(txt::kNoFreePosition);
    return 0;
  }
  // Example: records at 1 to 3 with used = 3 take position 4; used becomes 4 and an empty position
  // 5 is marked erased.
  if (i >= memory.used) {
    ++memory.used;
    // The end mark follows the new record.
    if (i < n && !memory.at[std::size_t(i) + 1]) memory.erased.insert(i + 1);
  }
  // Whatever the editor does, the position starts as a copy or a cleared record.
  memory.erased.erase(i);
  return i;
}

void Model::Add(int source, bool ok, const Change& change) {
  const int n = memory.Last();
  const int i = TakeFreePosition();
  if (i == 0) return;
  // The copy of the source, or a cleared record, replaces what the position held.
  memory.ghosts.erase(i);
  // A source outside 1 to Last() or without a record gives a cleared record instead of a copy.
  const bool copied = source >= 1 && source <= n && memory.at[std::size_t(source)];
  Tx tx = copied ? *memory.at[std::size_t(source)] : Cleared(memory.model);
  // A copy starts with no buttons.
  if (copied) tx.buttons = QStringLiteral("0");
  edited.push_back(i);
  // A cancelled editor still leaves the position taken, with the used count and erased marks as
  // TakeFreePosition set them.
  if (!ok) return;
  Apply(change, tx);
  // A record with serial "00000" is not stored, unless it is a copy.
  if (copied || tx.serial != QStringLiteral("00000")) {
    memory.at[std::size_t(i)] = tx;
    saved = false;
    changed = true;
  }
  RefreshLists();
}

void Model::Edit(const std::vector<int>& positions, const std::vector<std::pair<bool, Change>>& results) {
  for (std::size_t k = 0; k < positions.size(); ++k) {
    edited.push_back(positions[k]);
    // A cancelled result ends the loop: earlier edits stay, and the lists are not refreshed.
    if (!results[k].first) return;
    // Each edited position must hold a record, since it is dereferenced.
    Apply(results[k].second, *memory.at[std::size_t(positions[k])]);
    saved = false;
    changed = true;
  }
  RefreshLists();
}

void Model::Delete(const std::vector<int>& positions) {
  for (int p : positions) {
    // The used count stays, so a deleted position remains inside the used range until Encode packs
    // the memory.
    memory.at[std::size_t(p)].reset();
    memory.erased.erase(p);
  }
  saved = false;
  changed = true;
}

void Model::StopOnline() {
  online = false;
  pending.reset();
}

void Model::Online() {
  if (!loggedIn && !Login()) return;
  // Each command toggles online mode, after logging in if needed.
  if (online)
    StopOnline();
  else
    online = true;
}

void Model::PassChange() {
  // Online mode stops for the change and starts again after it.
  const bool wasOnline = online;
  StopOnline();
  // Logged out, a file of the other model must be closed first; it cannot take the receiver's
  // password.
  if (!loggedIn && fileOpen && memory.model != ReceiverModel().name) {
    if (Ask(txt::kAskCloseOtherModelFile) == IdYes) Close();
    if (fileOpen) return;
  }
  if (const std::optional<QString> fresh = ChangeDialog()) {
    password = *fresh;
    // A successful change also logs in, without the login dialog.
    if (!loggedIn) CompleteLogin();
  }
  // The earlier online state comes back even when the dialog is cancelled.
  online = wasOnline;
}

bool Model::HoldsSerial(const QString& serial) const {
  for (const Slot& s : memory.at)
    if (s && s->serial == serial) return true;
  // Ghosts count too: a received serial whose Add was cancelled is still held.
  for (const auto& [position, ghost] : memory.ghosts)
    if (ghost == serial) return true;
  return false;
}

void Model::FillUserInfo(const QString& serial, const std::function<bool(const Tx&)>& accept, int& userId,
                         std::array<QString, 4>& user) const {
  // Records are searched in position order; each field takes the first nonempty value, and fields
  // already set keep their value.
  for (const Slot& s : memory.at) {
    if (!s || s->serial != serial || !accept(*s)) continue;
    if (userId == 0) userId = s->userId;
    for (std::size_t u = 0; u < user.size(); ++u)
      if (user[u].isEmpty()) user[u] = s->user[u];
  }
}

void Model::BatteryReception(const QString& code, bool low) {
  // Codes starting with 'A' never enter the battery list.
  if (code.startsWith(u'A')) return;
  BatteryEntry* entry = nullptr;
  // Searches from the back, so the latest entry of a code is the one updated.
  for (auto it = battery.rbegin(); it != battery.rend() && !entry; ++it)
    if (it->code == code) entry = &*it;
  if (entry) {
    entry->time = {stepStart, {}};
    entry->touched = ++touches_;
    // A report that is not low moves state 0 to 1, and a low report moves 1 back to 0. A not-low
    // report cannot do both in one call.
    if (entry->state == 0 && !low) entry->state = 1;
    if (entry->state == 1 && low) entry->state = 0;
  } else if (low) {
    // Only a low report creates an entry; it starts at state 0 with no user data.
    battery.push_back({code, 0, 0, {}, {stepStart, {}}, ++touches_});
    entry = &battery.back();
  }
  // An existing entry keeps its user data, and only empty fields are filled.
  if (entry)
    FillUserInfo(
        code.mid(2, 5), [](const Tx&) { return true; }, entry->userId, entry->user);
  SortBattery();
}

void Model::HistoryReception(const QString& code, const QString& digit, bool low) {
  // Drops the oldest entry (at the back) before adding, so the list never exceeds its length, and
  // a length below 1 counts as 1.
  if (static_cast<int>(history.size()) >= std::max(historyLength, 1)) history.pop_back();
  HistoryEntry entry{code, ButtonsText(code, digit), low, 0, {}, {stepStart, {}}};
  // Only records that share a button with the received digit give user data.
  FillUserInfo(
      code.mid(2, 5), [&digit](const Tx& tx) { return ButtonsShare(digit, tx.buttons); }, entry.userId,
      entry.user);
  history.push_front(entry);
  historyWritten = true;
}

void Model::RefreshBattery() {
  for (BatteryEntry& e : battery) {
    // User data is rebuilt from the current records, so records edited or removed since the
    // reception are reflected.
    e.userId = 0;
    e.user = {};
    FillUserInfo(
        e.code.mid(2, 5), [](const Tx&) { return true; }, e.userId, e.user);
  }
}

void Model::RefreshHistory() {
  for (HistoryEntry& e : history) {
    // The stored text is turned back into the digit for the button match.
    const QString digit = DigitOf(e.code, e.buttons);
    e.userId = 0;
    e.user = {};
    FillUserInfo(
        e.code.mid(2, 5), [&digit](const Tx& tx) { return ButtonsShare(digit, tx.buttons); }, e.userId,
        e.user);
  }
}

void Model::RefreshLists() {
  RefreshBattery();
  RefreshHistory();
}

void Model::Receive(const Reception& r) {
  // A read that fails waits before the next one; the wait lets the user stop online mode.
  if (r.failures > 0 && (r.during == Reception::During::Cancel || r.during == Reception::During::Online)) {
    StopOnline();
    return;
  }
  if (r.failures >= 7) {
    StopOnline();
    Error(txt::kOnlineSeventhReadFailed);
    return;
  }
  if (r.code == u"0000000") {
    // Nothing received: the memory position and the battery stay shown.
    panel.lastTx = panel.lastBtn = QStringLiteral("-");
    panel.addable = false;
    return;
  }
  const QString serial = r.code.mid(2, 5);
  const bool stored = r.position >= 0;
  const bool known = fileOpen && HoldsSerial(serial);
  const int level = batteryLevel;
  // Level 3 can update the battery twice for one reception. Example: a code that is stored and
  // known gives two calls, and the second bumps `touched` again. Level 4 always updates once, and
  // other levels never.
  const int calls = level == 1   ? int(stored)
                    : level == 2 ? int(known)
                    : level == 3 ? int(stored) + int(known)
                                 : int(level == 4);
  for (int c = 0; c < calls; ++c) BatteryReception(r.code, r.low);
  const int h = historyLevel;
  // History takes each reception at most once.
  if ((h == 1 && stored) || (h == 2 && known) || (h == 3 && (stored || known)) || h == 4)
    HistoryReception(r.code, r.Digit(), r.low);

  panel.lastTx = r.code;
  panel.lastBtn = r.Digit();
  // The receiver's position is 0-based and is shown 1-based.
  panel.lastMem = stored ? QString::number(r.position + 1) : QStringLiteral("-");
  panel.low = r.low && !r.code.startsWith(u'A');
  // Add is offered when a view that shows records has no row of this serial and button.
  bool any = false, match = false;
  for (int i = 1; i <= memory.Last(); ++i)
    if (const Slot& s = memory.at[std::size_t(i)]) {
      any = true;
      match = match || (s->serial == serial && s->buttons == r.Digit());
    }
  const bool shown = any && (loggedIn || fileOpen);
  // Add is offered when no records are shown, when none matches the serial and button, or when the
  // model's singleRelay is 0.
  panel.addable = !shown || !match || FindModel(memory.model)->singleRelay == 0;
}

void Model::AddReceived(bool ok, const Change& change) {
  const int i = TakeFreePosition();
  if (i == 0) return;
  Tx tx = Cleared(memory.model);
  // Serial and prefix are cut from the last received code: prefix in the first two characters,
  // serial in the next five.
  tx.serial = panel.lastTx.mid(2, 5);
  tx.prefix = panel.lastTx.left(2);
  tx.buttons = panel.lastBtn;
  edited.push_back(i);
  if (!ok) {
    // The position stays empty with the received serial; Add stays offered.
    memory.ghosts[i] = tx.serial;
    return;
  }
  Apply(change, tx);
  memory.ghosts.erase(i);
  // A serial edited to "00000" leaves the position empty.
  if (tx.serial != QStringLiteral("00000")) {
    memory.at[std::size_t(i)] = tx;
    saved = false;
    changed = true;
  }
  RefreshBattery();
  panel.addable = false;
}

void Model::ClearBattery(int box, int top, int bottom) {
  if (box == 0) {
    // Rows top to bottom are 1-based and clamped to the list, and an empty range removes nothing.
    const int first = std::max(top - 1, 0);
    const int last = std::min(bottom - 1, static_cast<int>(battery.size()) - 1);
    if (first <= last) battery.erase(battery.begin() + first, battery.begin() + last + 1);
  } else if (box == 1) {
    // Box 1 removes entries whose state is above 0; any other box clears the list.
    std::erase_if(battery, [](const BatteryEntry& e) { return e.state > 0; });
  } else {
    battery.clear();
  }
  batteryWritten = true;
}

void Model::SortBattery() {
  const auto key = [this](const BatteryEntry& e) -> QVariant {
    // Column 0 sorts by code, column 1 by state, and column 2 by touch order.
    switch (batterySortCol) {
      case 0: return e.code;
      case 1: return e.state;
      default: return e.touched;
    }
  };
  // Stable: equal keys keep their order in both directions.
  if (batterySortCol >= 0 && batterySortCol <= 2)
    std::stable_sort(battery.begin(), battery.end(), [&](const BatteryEntry& a, const BatteryEntry& b) {
      const QPartialOrdering order = QVariant::compare(key(a), key(b));
      return batterySortUp ? order < 0 : order > 0;
    });
  batteryWritten = true;
}

void Model::BatteryHeaderClick(int column) {
  // Clicking the sorted column reverses the order; a new column starts ascending.
  batterySortUp = batterySortCol == column ? !batterySortUp : true;
  batterySortCol = column;
  SortBattery();
}

void Model::HistoryPageShown() {
  // Opening the history page always sorts by column 2, descending.
  historySortCol = 2;
  historySortUp = false;
}

void Model::HistoryHeaderClick(int column) {
  // Only records the new order; no sorting is done here.
  historySortUp = historySortCol == column ? !historySortUp : true;
  historySortCol = column;
}

void Model::EndStep(const QDateTime& end) {
  // Closes every open time range at the step's end; ranges already closed keep their end.
  for (BatteryEntry& e : battery)
    if (!e.time.to.isValid()) e.time.to = end;
  for (HistoryEntry& e : history)
    if (!e.time.to.isValid()) e.time.to = end;
}

}  // namespace kvx::test::seq
