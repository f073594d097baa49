#include "receiver/DataText.h"

#include "platform/CodePage.h"
#include "platform/StrUtils.h"

namespace {

enum class Layout { None, Long, Short, Single };

// The byte whose two digits begin at 1-based `pos`; -1 when they do not both
// lie inside the field or are not hex digits.
int ByteAt(const QString& field, qsizetype pos) {
  if (pos < 1 || pos + 1 > field.size()) return -1;
  const int high = kvx::HexDigitValue(field[pos - 1]);
  const int low = kvx::HexDigitValue(field[pos]);
  return high < 0 || low < 0 ? -1 : high << 4 | low;
}

int ByteOrZero(const QString& field, qsizetype pos) { return qMax(0, ByteAt(field, pos)); }

bool SendsShortMessages(const TData& r) {
  return (r.Function == u"E0" && r.Buttons == u"A") || (r.Function == u"0E" && r.Buttons == u"5") ||
         (r.Function == u"66" && r.Buttons == u"F");
}

// One message that begins at 1-based `m`, its text bytes from `textStart`.
QString Message(const QString& field, qsizetype m, qsizetype textStart, int length, bool withDelay) {
  QString msg;
  for (int k = 0; k < length; ++k) {
    const qsizetype pos = textStart + 2 * static_cast<qsizetype>(k);
    if (pos + 1 > field.size()) break;
    const int b = ByteAt(field, pos);
    if (b >= 32)
      msg += kvx::CodePage::ToUnicode(static_cast<unsigned char>(b));
    else
      msg += QLatin1Char('$') + field.mid(pos - 1, 2);
  }
  if (length == 0 && ByteOrZero(field, m + 2) > 0) msg += QStringLiteral("Tx Code");
  if (withDelay) {
    const int d = ByteOrZero(field, m + 10);
    if (d > 0) msg += QStringLiteral(" (D: ") + QString::number(d / 10) + QStringLiteral("s)");
  }
  return msg;
}

}  // namespace

QString FormatDataText(const TData& record, const QString& model) {
  const bool loga3 = model == u"MK1LOGA3";
  const bool numbered = loga3 || model == u"MK1TALPO";
  Layout layout = Layout::None;
  if (model == u"MK1LOGA2")
    layout = Layout::Long;
  else if (numbered || model == u"MK1LOGA" || model == u"MK1ZENT" || model == u"MK8LOGA")
    layout = SendsShortMessages(record) ? Layout::Short : Layout::Single;
  if (layout == Layout::None) return {};

  const QString& field = record.Data;
  QString text;
  if (numbered)
    text = QStringLiteral("S:") + QString::number((ByteOrZero(field, 4) >> 6) + 1) + QStringLiteral(" - ");

  const qsizetype textOffset = loga3 ? 12 : 10;
  if (layout == Layout::Single) {
    text += Message(field, 4, 4 + textOffset, ByteOrZero(field, 4) & 0x3F, loga3);
    return text;
  }
  const qsizetype step = layout == Layout::Long ? 124 : 48;
  for (qsizetype m = 4; m <= field.size(); m += step) {
    int length = ByteOrZero(field, m);
    if (layout == Layout::Long) {
      if (length > 114) length = 0;
    } else {
      length &= 0x3F;
    }
    const QString msg = Message(field, m, m + textOffset, length, loga3);
    if (m == 4)
      text += msg;
    else if (!msg.isEmpty())
      text += QStringLiteral(" / ") + msg;
  }
  return text;
}
