/*
 * Writes a SYLK spreadsheet file. Cells are gathered as text records in memory, and Finish writes
 * the header, the picture and font records, the column widths, the cells and the end record in one
 * go. SetFont runs BuildFormat, which turns the font, style, border, shading, alignment and colour
 * fields into the format text and font number. Every later cell's format line uses these, so the
 * fields must be set before the cells they apply to. The write calls refuse rows or columns below
 * 1 and leave an error text.
 */
#include "app/FreeExcelSylk.h"

#include <charconv>

#include "platform/CodePage.h"
#include "platform/FileWriter.h"

namespace {

constexpr const char* kPictures[36] = {
    "General",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    "#,##0\\ _K_\033NAe;;\\-#,##0\\ _K_\033NAe",
    "#,##0\\ _K_\033NAe;;[Red]\\-#,##0\\ _K_\033NAe",
    "#,##0.00\\ _K_\033NAe;;\\-#,##0.00\\ _K_\033NAe",
    "#,##0.00\\ _K_\033NAe;;[Red]\\-#,##0.00\\ _K_\033NAe",
    "#,##0\\ \"$\";;\\-#,##0\\ \"$\"",
    "#,##0\\ \"$\";;[Red]\\-#,##0\\ \"$\"",
    "#,##0.00\\ \"$\";;\\-#,##0.00\\ \"$\"",
    "#,##0.00\\ \"$\";;[Red]\\-#,##0.00\\ \"$\"",
    "0%",
    "0.00%",
    "0.00E+00",
    "##0.0E+0",
    "#\" \"?/?",
    "#\" \"?\?/??",  // "\?": no trigraph
    "d/m/yyyy",
    "d/mmm/yy",
    "d/mmm",
    "mmm/yy",
    "h:mm\\ dop./odp.",
    "h:mm:ss\\ dop./odp.",
    "h:mm",
    "h:mm:ss",
    "d/m/yyyy\\ h:mm",
    "mm:ss",
    "mm:ss.0",
    "@",
    "[h]:mm:ss",
    "_-* #,##0\\ \"$\"_-;;\\-* #,##0\\ \"$\"_-;;_-* \"-\"\\ \"$\"_-;;_-@_-",
    "_-* #,##0\\ _K_\033NAe_-;;\\-* #,##0\\ _K_\033NAe_-;;_-* \"-\"\\ _K_\033NAe_-;;_-@_-",
    "_-* #,##0.00\\ \"$\"_-;;\\-* #,##0.00\\ \"$\"_-;;_-* \"-\"??\\ \"$\"_-;;_-@_-",
    "_-* #,##0.00\\ _K_\033NAe_-;;\\-* #,##0.00\\ _K_\033NAe_-;;_-* \"-\"??\\ _K_\033NAe_-;;_-@_-",
};

constexpr const char* kFontFaces[34] = {
    "Courier",
    "Courier New CE",
    "Courier New Baltic",
    "Courier New CYR",
    "Courier New Greek",
    "Courier New TUR",
    "Times New Roman CE",
    "Arial",
    "Arial CE",
    "Arial Baltic",
    "Arial Black",
    "Arial CYR",
    "Arial Greek",
    "Arial Narrow",
    "Arial TUR",
    "AvantGarde Bk BT",
    "AvantGarde Md BT",
    "Book Antiqua",
    "Bookman Old Style",
    "Century Gothic",
    "Comic Sans MS",
    "CommonBullets",
    "Estrangelo Edessa",
    "Fixedsys",
    "Franklin Gothic Medium",
    "Garamond",
    "Gautami",
    "Georgia",
    "Haettenschweiler",
    "Impact",
    "Latha",
    "Lucida Blackletter",
    "Lucida Bright",
    "Lucida Calligraphy",
};

constexpr char kCrLf[] = "\r\n";
const QString kBreakMark = QStringLiteral("\033 :");

bool IsBlank(QChar c) { return c.unicode() <= 32; }

void ChopBlanks(QString& s) {
  while (!s.isEmpty() && IsBlank(s.back())) s.chop(1);
}

QString CellErrorText() { return QStringLiteral("Hodnoty (X,Y) nesmějí dosáhnout hodnotu 0"); }

}  // namespace

// Builds a format at once, so FontNumber is valid before the first cell; this first font record
// gets number 5.
TFreeExcelS::TFreeExcelS(const QString& FileName) : FileName(FileName) { SetFont(1, 10, 0); }

QByteArray TFreeExcelS::SylkHeader() {
  QByteArray h = "ID;PWXL;N;E\r\n";
  // One picture record per kPictures entry, in table order.
  for (const char* picture : kPictures) h += QByteArray("P;P") + picture + kCrLf;
  for (int i = 0; i < 4; ++i) h += "P;FArial CE;M200\r\n";
  return h;
}

void TFreeExcelS::SetFont(int Face, int Size, int Style) {
  FontFace = Face;
  FontSize = Size;
  FontStyle = Style;
  BuildFormat();
}

void TFreeExcelS::BuildFormat() {
  // Alignment 0 and 2 each add an alignment field, and any other value adds none.
  AlignText = Alignment == 0 ? QStringLiteral("FG0C;") : Alignment == 2 ? QStringLiteral("FG0R;") : QString();
  QString style;
  // The ";S" prefix appears whenever any style, border or shading is set, even though only the
  // font style letters follow it here.
  if (FontStyle != 0 || Borders != 0 || Shaded) style = QStringLiteral(";S");
  if (FontStyle & fsStrikeOut) style += u'S';
  if (FontStyle & fsBold) style += u'B';
  if (FontStyle & fsItalic) style += u'I';
  if (FontStyle & fsUnderline) style += u'U';
  BorderText = Shaded ? QStringLiteral("S") : QString();
  if (Borders & bLeft) BorderText += u'L';
  if (Borders & bRight) BorderText += u'R';
  if (Borders & bTop) BorderText += u'T';
  if (Borders & bBottom) BorderText += u'B';
  static constexpr int kColorCodes[5] = {11, 12, 14, 13, 9};
  // FontFace and ColorMode are clamped to their tables, so out-of-range values use the first or
  // last entry.
  const QString record = QStringLiteral("P;E%1;M%2%3;L%4")
                             .arg(QLatin1String(kFontFaces[qBound(0, FontFace, 33)]))
                             .arg(FontSize * 20)
                             .arg(style)
                             .arg(kColorCodes[qBound(0, ColorMode, 4)]);
  // An identical record is reused, so fonts are numbered by first use: the first distinct record
  // is 5, the second 6, and so on.
  qsizetype index = FontList.indexOf(record);
  if (index < 0) {
    FontList.append(record);
    index = FontList.size() - 1;
  }
  FontNumber = static_cast<int>(index) + 5;
}

bool TFreeExcelS::CheckCell(int Row, int Col) {
  if (Row >= 1 && Col >= 1) return true;
  errorText_ = CellErrorText();
  return false;
}

QByteArray TFreeExcelS::FormatLine(int Row, int Col, int Picture) const {
  // Once the picture fills %1, the two-argument arg fills %2 and %3 with the alignment and border
  // texts.
  return QStringLiteral("F;P%1;%2S%3M%4;Y%5;X%6 \r\n")
      .arg(Picture)
      .arg(AlignText, BorderText)
      .arg(FontNumber)
      .arg(Row)
      .arg(Col)
      .toLatin1();
}

QByteArray TFreeExcelS::CommentText(const QString& Comment) {
  if (Comment.isEmpty()) return {};
  // The comment is cleaned like cell text and closed by a space and the break mark.
  return ";A" + kvx::CodePage::FromUnicode(CleanText(Comment)) + " \033 :";
}

bool TFreeExcelS::WriteNumber(int Row, int Col, double Value, const QString& Comment) {
  return WriteNumberCell(Row, Col, Value, kGeneralPicture, Comment);
}

bool TFreeExcelS::WriteDateTime(int Row, int Col, const QDateTime& Value, const QString& Comment) {
  return WriteNumberCell(Row, Col, DateTimeValue(Value), kDateTimePicture, Comment);
}

bool TFreeExcelS::WriteNumberCell(int Row, int Col, double Value, int Picture, const QString& Comment) {
  if (!CheckCell(Row, Col)) return false;
  cells_ += FormatLine(Row, Col, Picture);
  cells_ += QStringLiteral("C;Y%1;X%2;K").arg(Row).arg(Col).toLatin1() + NumberText(Value) +
            CommentText(Comment) + kCrLf;
  return true;
}

bool TFreeExcelS::WriteText(int Row, int Col, const QString& Text, const QString& Comment) {
  if (!CheckCell(Row, Col)) return false;
  cells_ += FormatLine(Row, Col, kGeneralPicture);
  // The text is cleaned first, so a ";" or a line break inside it becomes its escaped form.
  cells_ += QStringLiteral("C;Y%1;X%2;K\"").arg(Row).arg(Col).toLatin1() +
            kvx::CodePage::FromUnicode(CleanText(Text)) + '"' + CommentText(Comment) + kCrLf;
  return true;
}

QByteArray TFreeExcelS::NumberText(double value) {
  // to_chars keeps "." whatever the locale.
  char buffer[64];
  // Scientific notation with 14 digits after the point, so 1.5 becomes 1.50000000000000e+00.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  const QByteArray text(buffer, result.ptr - buffer);
  const qsizetype e = text.indexOf('e');
  if (e < 0) return text;  // inf or nan
  // The exponent digits after the sign are padded to three, so 1.5 ends as 1.50000000000000E+000.
  QByteArray exponent = text.mid(e + 2);
  while (exponent.size() < 3) exponent.prepend('0');
  return text.left(e) + 'E' + text.at(e + 1) + exponent;
}

double TFreeExcelS::DateTimeValue(const QDateTime& value) {
  static const QDate kDayZero(1899, 12, 30);
  // Whole days from kDayZero plus the elapsed fraction of the day; two days after it at noon gives
  // 2.5.
  return static_cast<double>(kDayZero.daysTo(value.date())) +
         value.time().msecsSinceStartOfDay() / 86400000.0;
}

QString TFreeExcelS::CleanText(const QString& text) {
  QString s;
  s.reserve(text.size() + 8);
  // Each ";" is doubled, and each CR LF, lone CR or lone LF becomes one break mark, so "a;b\r\nc"
  // gives "a;;b", the mark, then "c".
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u';') {
      s += QStringLiteral(";;");
    } else if (c == u'\r' || c == u'\n') {
      // A lone CR or LF breaks the record as CR LF would.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      s += kBreakMark;
    } else {
      s += c;
    }
  }
  // Trailing blanks and break marks are stripped in turns until neither ends the text, so "x \n
  // \n" ends as "x".
  ChopBlanks(s);
  while (s.endsWith(kBreakMark)) {
    s.chop(kBreakMark.size());
    ChopBlanks(s);
  }
  return s;
}

QByteArray TFreeExcelS::FileBytes() const {
  QByteArray bytes = SylkHeader();
  // Font records follow the header's four fixed ones, in order of first use.
  for (const QString& font : FontList) bytes += font.toLatin1() + kCrLf;
  bytes += "F;P0;DG0G8;M255\r\nB;Y1;X1;D0 0 0 0\r\nO;D;V0;K47;G100 0.001\r\n";
  // Columns 1 to 256 are checked, and a width line goes out only for a column whose width is not
  // 0.
  for (int column = 1; column <= 256; ++column)
    if (ColumnWidths[column] != 0)
      bytes += QStringLiteral("F;W%1 %1 %2\r\n").arg(column).arg(ColumnWidths[column]).toLatin1();
  bytes += cells_;
  bytes += "E\r\n";
  return bytes;
}

bool TFreeExcelS::Finish() {
  bool opened = false;
  QString cause;
  // The opened flag tells whether the file was created, and it picks which of the two error texts
  // is used.
  if (kvx::WriteFileBytes(FileName, FileBytes(), opened, cause)) return true;
  errorText_ = (opened ? QStringLiteral("Soubor \"%1\" nelze uzavřít - chyba:\r\n%2")
                       : QStringLiteral("Soubor \"%1\" nelze vytvořit - chyba:\r\n%2"))
                   .arg(FileName, cause);
  return false;
}
