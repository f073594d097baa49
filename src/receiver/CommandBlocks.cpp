/*
 * Translates the Projector page to and from a record's data field, which holds one to four
 * fixed-length hex blocks after its first three characters. LoadCommands resets the page, lays it
 * out and decodes each block. StoreCommands picks the same layout and encodes the blocks in turn,
 * stopping at the first refusal. Only block 1 carries the serial settings, and its length byte's
 * top bits carry the sequence; the later blocks copy its settings. The two text conversions let a
 * loaded command store back as the same bytes.
 */
#include "receiver/CommandBlocks.h"

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/StrUtils.h"
#include "platform/Texts.h"

namespace kvx {
namespace {

// Block codes of the baud rates, index for index with BaudRates(). Reordering either list changes
// the rate that every block stores and loads.
const QStringList kBaudCodes = {"2FF0", "17F0", "0BF0", "05F0", "02F0", "01F0",
                                "0170", "00F0", "00B0", "0073", "0070", "0030"};
const QStringList kTwoLayoutModels = {"MK1ZENT", "MK1LOGA", "MK8LOGA", "MK1TALPO", "MK1LOGA3"};
const QString kFourBlockModel = QStringLiteral("MK1LOGA2");
const QString kDelayModel = QStringLiteral("MK1LOGA3");

constexpr int kTwoBlockLength = 48;
constexpr int kOneBlockLength = 96;
constexpr int kFourBlockLength = 124;
constexpr int kMaxRepeat = 126;
constexpr int kMaxDelay = 25;
constexpr int kSequenceBits = 64;

bool HasSequence(const QString& model) { return model == u"MK1TALPO" || model == kDelayModel; }
// Command bytes start at block offset 14, or at 16 for MK1LOGA3, which keeps its delay byte at
// offsets 14 and 15.
int CommandStart(const QString& model) { return model == kDelayModel ? 16 : 14; }

// Exactly two hex digits at 1-based `pos`.
std::optional<int> ByteAt(const QString& data, qsizetype pos) {
  const QString digits = Copy(data, pos, 2);
  // A byte cut short at the field's end reads as absent, and so does one that is not hex.
  if (digits.size() != 2) return std::nullopt;
  const auto v = ParseHex(digits);
  return v ? std::optional<int>(int(*v)) : std::nullopt;
}

// Overwrites as many characters as the text holds, starting at 1-based pos. Callers pad data first
// so that the positions exist.
void Put(QString& data, qsizetype pos, const QString& text) { data.replace(pos - 1, text.size(), text); }

// A byte of the data field as its two hex digits.
QString HexByte(int v) { return IntToHex(std::uint32_t(v), 2); }

void LoadBlock(TCommandPage& page, const QString& model, const QString& data, int k) {
  const int L = page.BlockLength;
  const qsizetype b = qsizetype(k - 1) * L;
  const int s = CommandStart(model);
  TCommandRow& row = page.Rows[std::size_t(k - 1)];
  row.Command.clear();
  // A field too short for block k leaves the row empty. For block 1 it also leaves the serial
  // settings at their defaults.
  if (data.size() < qsizetype(k) * L + 3) {
    if (k == 1) {
      page.DataBits = QStringLiteral("8");
      page.Speed = QStringLiteral("9600");
      page.Parity = page.ParityItems.value(0);
    }
    row.Repeat = 0;
    row.DirectCode = false;
    row.Delay = 0;
    return;
  }
  // Example: a first length byte "85" is 133. Masking it with 0x3F gives 5 command bytes, while
  // its high digit 8 gives Sequence 2 in LoadCommands.
  const auto length = ByteAt(data, b + 4);
  if (!length) return;
  // Bits 6-7 of the first length byte are never part of the length.
  int n = k == 1 ? (*length & 0x3F) : *length;
  // Never past the block or the field.
  n = std::min(n, CommandCapacity(model, L));
  if (n > 0) {
    row.DirectCode = false;
    QByteArray bytes;
    for (int j = 0; j < n; ++j) {
      const auto byte = ByteAt(data, b + s + 2 * j);
      // Reading stops at the first pair that is not hex and keeps the bytes before it.
      if (!byte) break;
      bytes.append(char(*byte));
    }
    row.Command = CommandTextOfBytes(bytes);
  } else {
    // Length 0 with a nonzero repeat byte marks a direct code. StoreBlock writes "0000" for an
    // empty row so that the two cases stay apart.
    row.DirectCode = Copy(data, b + 6, 2) != u"00";
  }
  // The repeat byte holds Repeat plus one, so an empty row's "00" reads back as -1 and clamps to
  // 0.
  row.Repeat = std::clamp(ByteAt(data, b + 6).value_or(0) - 1, 0, kMaxRepeat);
  // The delay byte holds ten times the delay; the integer division drops any remainder.
  if (model == kDelayModel) row.Delay = std::clamp(ByteAt(data, b + 14).value_or(0) / 10, 0, kMaxDelay);
  if (k == 1) {
    // Block 1's characters 8 to 13 hold the baud code, the parity digit and the data-bits digit.
    // An unknown baud code shows 9600, and a parity digit other than 1 or 2 shows the first item.
    const qsizetype rate = kBaudCodes.indexOf(Copy(data, 8, 4));
    page.Speed = rate >= 0 ? BaudRates()[rate] : QStringLiteral("9600");
    page.DataBits = CharAt(data, 13) == u'7' ? QStringLiteral("7") : QStringLiteral("8");
    const QChar parity = CharAt(data, 12);
    page.Parity = page.ParityItems.value(parity == u'2' ? 2 : parity == u'1' ? 1 : 0);
  }
}

// Encodes row k into block k. It first pads or cuts data to exactly this block's end plus one
// character, so later blocks are dropped until their own turn rewrites them.
std::optional<TRefusal> StoreBlock(TCommandPage& page, const QString& model, QString& data, int k) {
  const int L = page.BlockLength;
  const qsizetype b = qsizetype(k - 1) * L;
  const qsizetype end = qsizetype(k) * L + 4;
  const int s = CommandStart(model);
  const TCommandRow& row = page.Rows[std::size_t(k - 1)];
  data = data.leftJustified(end, u'0', true);
  if (k == 1) {
    const qsizetype rate = BaudRates().indexOf(page.Speed);
    // Each serial setting is checked just before it is written, so a later refusal leaves the
    // earlier settings already in data.
    if (rate < 0) return TRefusal{QStringLiteral("ProjSpeedCombo"), txt::kProjSpeedNotValid};
    Put(data, 8, kBaudCodes[rate]);
    if (page.DataBits != u"7" && page.DataBits != u"8")
      return TRefusal{QStringLiteral("ProjDataCombo"), txt::kProjDataBitsNotValid};
    Put(data, 13, page.DataBits);
    qsizetype parity = -1;
    // Parity matches an item without regard to case and then takes that item's spelling. Only the
    // first three items can be stored, as the digits 0 to 2.
    for (qsizetype i = 0; i < page.ParityItems.size() && parity < 0; ++i)
      if (page.ParityItems[i].compare(page.Parity, Qt::CaseInsensitive) == 0) parity = i;
    if (parity < 0 || parity > 2)
      return TRefusal{QStringLiteral("ProjParityCombo"), txt::kProjParityNotValid};
    page.Parity = page.ParityItems[parity];
    Put(data, 12, QString::number(parity));
  } else {
    // Later blocks repeat block 1's baud code, parity and data bits at their own offsets.
    Put(data, b + 8, Copy(data, 8, 6));
  }
  Put(data, b + 6, HexByte(std::clamp(row.Repeat, 0, kMaxRepeat) + 1));
  if (model == kDelayModel) Put(data, b + 14, HexByte(std::clamp(row.Delay, 0, kMaxDelay) * 10));
  // Zeroes everything from the command start to the field's end, so a shorter command leaves no
  // bytes of the previous one.
  Put(data, b + s, QString(end - (b + s) + 1, u'0'));
  if (row.DirectCode) {
    Put(data, b + 4, QStringLiteral("00"));
    return std::nullopt;
  }
  if (row.Command.isEmpty()) {
    // Overwriting the repeat byte as well makes the empty row read back as neither a command nor a
    // direct code.
    Put(data, b + 4, QStringLiteral("0000"));
    return std::nullopt;
  }
  const QString edit = QStringLiteral("CommandEdit%1").arg(k);
  QByteArray bytes;
  if (!EncodeCommandText(row.Command, bytes)) return TRefusal{edit, txt::kEditCharNotStorable};
  if (bytes.size() > CommandCapacity(model, L)) return TRefusal{edit, txt::kProjCommandTooLong};
  for (qsizetype j = 0; j < bytes.size(); ++j) Put(data, b + s + 2 * j, HexByte(quint8(bytes[j])));
  int length = int(bytes.size());
  // No selection counts as the first sequence.
  if (k == 1 && HasSequence(model)) length += kSequenceBits * std::clamp(page.Sequence, 0, 3);
  // Example: five bytes with Sequence 2 store 5 + 128 = 133, written "85". Capacities stay under
  // 64, so the sequence bits never mix with the length.
  Put(data, b + 4, HexByte(length));
  return std::nullopt;
}

}  // namespace

const QStringList& BaudRates() {
  static const QStringList kRates = {"600",   "1200",  "2400",  "4800",  "9600",  "14400",
                                     "19200", "28800", "38400", "56000", "57600", "115200"};
  return kRates;
}

bool IsTwoCommandPair(const QString& function, const QString& buttons) {
  return (function == u"E0" && buttons == u"A") || (function == u"0E" && buttons == u"5") ||
         (function == u"66" && buttons == u"F");
}

bool HasCommandBlocks(const QString& model) {
  return kTwoLayoutModels.contains(model) || model == kFourBlockModel;
}

// MK1LOGA2 always has four blocks. The other listed models get two short blocks for the three
// function/buttons pairs and one long block otherwise. Any other model gets zero blocks.
TCommandLayout CommandLayout(const QString& model, const QString& function, const QString& buttons) {
  if (model == kFourBlockModel) return {4, kFourBlockLength};
  if (!kTwoLayoutModels.contains(model)) return {};
  return IsTwoCommandPair(function, buttons) ? TCommandLayout{2, kTwoBlockLength}
                                             : TCommandLayout{1, kOneBlockLength};
}

// Example: a 96-character block holds (96 + 4 - 14) / 2 = 43 bytes, or 42 for MK1LOGA3, whose
// commands start at 16.
int CommandCapacity(const QString& model, int blockLength) {
  return std::max(0, (blockLength + 4 - CommandStart(model)) / 2);
}

bool EncodeCommandText(QStringView text, QByteArray& bytes) {
  bytes.clear();
  for (qsizetype i = 0; i < text.size();) {
    // A "$" is an escape only when at least two characters follow it; otherwise, and when those
    // two are not hex digits, it is encoded as a plain character. Example: "$0D" gives byte 13.
    if (text[i] == u'$' && text.size() - i - 1 >= 2) {
      if (text[i + 1] == u'$') {
        bytes.append('$');
        i += 2;
        continue;
      }
      const int hi = HexDigitValue(text[i + 1]);
      const int lo = HexDigitValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        bytes.append(char(hi * 16 + lo));
        i += 3;
        continue;
      }
    }
    const int byte = CodePage::FromUnicode(text[i]);
    if (byte < 0) return false;
    bytes.append(char(byte));
    ++i;
  }
  return true;
}

QString CommandTextOfBytes(const QByteArray& bytes) {
  QString text;
  for (char c : bytes) {
    const auto byte = quint8(c);
    // "$" itself too, so that the text encodes back to the same byte.
    if (byte < 32 || byte == '$')
      text += u'$' + HexByte(byte);
    else
      text += CodePage::ToUnicode(byte);
  }
  return text;
}

void LayOutCommands(TCommandPage& page, const QString& model, const QString& function,
                    const QString& buttons) {
  const TCommandLayout layout = CommandLayout(model, function, buttons);
  // A model without blocks leaves the page's layout as it was.
  if (layout.Blocks == 0) return;
  page.BlockLength = layout.BlockLength;
  for (int k = 0; k < 4; ++k) page.Rows[std::size_t(k)].Shown = k < layout.Blocks;
  page.DelaysShown = model == kDelayModel;
}

void LoadCommands(TCommandPage& page, const QString& model, const QString& data, const QString& function,
                  const QString& buttons) {
  // Starts from a default page that keeps only the parity items and the block length, so no value
  // of the previous record survives.
  TCommandPage fresh;
  fresh.ParityItems = page.ParityItems;
  fresh.Parity = fresh.ParityItems.value(0);
  fresh.BlockLength = page.BlockLength;
  page = fresh;
  page.SequenceShown = HasSequence(model);
  // Character 4 is the high hex digit of block 1's length byte; dividing by 4 keeps its bits 6 and
  // 7. A non-hex digit gives 0.
  if (page.SequenceShown) page.Sequence = std::max(0, HexDigitValue(CharAt(data, 4))) / 4;
  // Must run before the blocks load, because LoadBlock reads page.BlockLength, which
  // LayOutCommands sets.
  LayOutCommands(page, model, function, buttons);
  const TCommandLayout layout = CommandLayout(model, function, buttons);
  for (int k = 1; k <= layout.Blocks; ++k) LoadBlock(page, model, data, k);
}

bool SameStoredValues(const TCommandPage& a, const TCommandPage& b) {
  for (std::size_t k = 0; k < a.Rows.size(); ++k) {
    const TCommandRow& x = a.Rows[k];
    const TCommandRow& y = b.Rows[k];
    if (x.Command != y.Command || x.DirectCode != y.DirectCode || x.Repeat != y.Repeat || x.Delay != y.Delay)
      return false;
  }
  return a.Speed == b.Speed && a.DataBits == b.DataBits && a.Parity == b.Parity && a.Sequence == b.Sequence;
}

void PackCommands(TCommandPage& page, const QString& model) {
  if (model != kFourBlockModel) return;
  // A single pass from the top moves each text up one row: with the first row empty, the second to
  // fourth texts each move up once. Repeats and delays stay where they are.
  for (std::size_t k = 0; k < 3; ++k) {
    TCommandRow& row = page.Rows[k];
    TCommandRow& next = page.Rows[k + 1];
    if (!row.Command.isEmpty() || row.DirectCode) continue;
    row.Command = next.Command;
    row.DirectCode = next.DirectCode;
    next.Command.clear();
    next.DirectCode = false;
  }
}

std::optional<TRefusal> StoreCommands(TCommandPage& page, const QString& model, QString& data,
                                      const QString& function, const QString& buttons, int fieldLength) {
  const TCommandLayout layout = CommandLayout(model, function, buttons);
  if (layout.Blocks == 0) return std::nullopt;
  page.BlockLength = layout.BlockLength;
  // Pads a short field to three characters so that positions 1 to 3 exist ahead of block 1.
  if (data.size() < 3) data = data.leftJustified(3, u'0');
  for (int k = 1; k <= layout.Blocks; ++k)
    if (auto refusal = StoreBlock(page, model, data, k)) return refusal;
  // Pads the field with "0" or cuts it to its stored length.
  if (fieldLength > 0) data = data.leftJustified(fieldLength, u'0', true);
  return std::nullopt;
}

}  // namespace kvx
