#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>

#include "ViewsWorld.h"
#include "app/FreeExcelSylk.h"
#include "app/GridExport.h"
#include "app/MemoryView.h"
#include "support/FileBytes.h"
#include "support/MessageRecorder.h"

namespace {

// The header's pictures in the escaped notation: \" a quote, \\ a backslash, \033 the escape byte.
constexpr char kPictureTable[] = R"PIC(
General
0
0.00
#,##0
#,##0.00
#,##0\\ _K_\033NAe;;\\-#,##0\\ _K_\033NAe
#,##0\\ _K_\033NAe;;[Red]\\-#,##0\\ _K_\033NAe
#,##0.00\\ _K_\033NAe;;\\-#,##0.00\\ _K_\033NAe
#,##0.00\\ _K_\033NAe;;[Red]\\-#,##0.00\\ _K_\033NAe
#,##0\\ \"$\";;\\-#,##0\\ \"$\"
#,##0\\ \"$\";;[Red]\\-#,##0\\ \"$\"
#,##0.00\\ \"$\";;\\-#,##0.00\\ \"$\"
#,##0.00\\ \"$\";;[Red]\\-#,##0.00\\ \"$\"
0%
0.00%
0.00E+00
##0.0E+0
#\" \"?/?
#\" \"??/??
d/m/yyyy
d/mmm/yy
d/mmm
mmm/yy
h:mm\\ dop./odp.
h:mm:ss\\ dop./odp.
h:mm
h:mm:ss
d/m/yyyy\\ h:mm
mm:ss
mm:ss.0
@
[h]:mm:ss
_-* #,##0\\ \"$\"_-;;\\-* #,##0\\ \"$\"_-;;_-* \"-\"\\ \"$\"_-;;_-@_-
_-* #,##0\\ _K_\033NAe_-;;\\-* #,##0\\ _K_\033NAe_-;;_-* \"-\"\\ _K_\033NAe_-;;_-@_-
_-* #,##0.00\\ \"$\"_-;;\\-* #,##0.00\\ \"$\"_-;;_-* \"-\"??\\ \"$\"_-;;_-@_-
_-* #,##0.00\\ _K_\033NAe_-;;\\-* #,##0.00\\ _K_\033NAe_-;;_-* \"-\"??\\ _K_\033NAe_-;;_-@_-
)PIC";

QByteArray Unescape(const QByteArray& s) {
  QByteArray out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
    } else if (s.mid(i, 4) == "\\033") {
      out += '\x1b';
      i += 3;
    } else {
      out += s[++i];
    }
  }
  return out;
}

QByteArray ExpectedHeader() {
  QByteArray h = "ID;PWXL;N;E\r\n";
  for (const QByteArray& line : QByteArray(kPictureTable).trimmed().split('\n'))
    h += "P;P" + Unescape(line) + "\r\n";
  for (int i = 0; i < 4; ++i) h += "P;FArial CE;M200\r\n";
  return h;
}

const QByteArray kFontAndFixed =
    "P;ECourier New CE;M200;L9\r\nF;P0;DG0G8;M255\r\nB;Y1;X1;D0 0 0 0\r\nO;D;V0;K47;G100 0.001\r\n";

// The cell records of a file: what follows the header, the font and the fixed records, without "E".
QByteArray Cells(const QByteArray& file) {
  const qsizetype start = 972 + kFontAndFixed.size();
  return file.mid(start, file.size() - start - 3);
}

TEST(FreeExcelS, HeaderFontAndFixedRecordsAreByteExact) {
  EXPECT_EQ(TFreeExcelS::SylkHeader().size(), 972);
  EXPECT_EQ(TFreeExcelS::SylkHeader(), ExpectedHeader());
  const QByteArray empty = TFreeExcelS(QString()).FileBytes();
  EXPECT_EQ(empty, ExpectedHeader() + kFontAndFixed + "E\r\n");
  EXPECT_EQ(empty.size(), 1060);
}

TEST(FreeExcelS, TextCellHasTheFormatLineWithItsTrailingBlank) {
  TFreeExcelS w{QString()};
  ASSERT_TRUE(w.WriteText(1, 2, "A;B"));
  EXPECT_EQ(Cells(w.FileBytes()), "F;P0;FG0R;SM5;Y1;X2 \r\nC;Y1;X2;K\"A;;B\"\r\n");
  EXPECT_TRUE(w.FileBytes().endsWith("\"\r\nE\r\n"));
}

TEST(FreeExcelS, NumbersAndDatesInExponentForm) {
  struct Case {
    double value;
    const char* text;
  };
  for (const Case& c : {Case{7, "7.00000000000000E+000"}, Case{0, "0.00000000000000E+000"},
                        Case{-3, "-3.00000000000000E+000"}, Case{1e-5, "1.00000000000000E-005"},
                        Case{123456789, "1.23456789000000E+008"}, Case{2.5e123, "2.50000000000000E+123"},
                        Case{1e-300, "1.00000000000000E-300"}})
    EXPECT_EQ(TFreeExcelS::NumberText(c.value), c.text) << c.value;

  TFreeExcelS w{QString()};
  ASSERT_TRUE(w.WriteNumber(3, 1, 7));
  ASSERT_TRUE(w.WriteDateTime(3, 2, QDateTime(QDate(2024, 1, 15), QTime(18, 0))));
  EXPECT_EQ(Cells(w.FileBytes()),
            "F;P0;FG0R;SM5;Y3;X1 \r\nC;Y3;X1;K7.00000000000000E+000\r\n"
            "F;P27;FG0R;SM5;Y3;X2 \r\nC;Y3;X2;K4.53067500000000E+004\r\n");
  EXPECT_EQ(TFreeExcelS::DateTimeValue(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
  EXPECT_EQ(TFreeExcelS::DateTimeValue(QDateTime(QDate(1900, 1, 1), QTime(6, 0))), 2.25);
}

// The numbers keep "." under a comma-decimal locale, in the C library and in Qt.
TEST(FreeExcelS, NumbersIgnoreTheLocale) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  const bool cLocale = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  const QLocale qtPrevious;
  QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
  TFreeExcelS w{QString()};
  ASSERT_TRUE(w.WriteNumber(1, 1, 0.5));
  const QByteArray cells = Cells(w.FileBytes());
  QLocale::setDefault(qtPrevious);
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(cells, "F;P0;FG0R;SM5;Y1;X1 \r\nC;Y1;X1;K5.00000000000000E-001\r\n");
  if (!cLocale) GTEST_SKIP() << "no de_DE.UTF-8 locale here: checked under the Czech Qt locale only";
}

TEST(FreeExcelS, CleaningTexts) {
  struct Case {
    QString in;
    QString out;
  };
  const QString esc = QStringLiteral("\033 :");
  for (const Case& c : {Case{"a;b;", "a;;b;;"}, Case{"a\r\nb", "a" + esc + "b"},
                        Case{"a\nb", "a" + esc + "b"}, Case{"a\rb", "a" + esc + "b"}, Case{"a\r\n  ", "a"},
                        Case{"a \r\n\t\r\n ", "a"}, Case{"  a\"b\" ", "  a\"b\""}, Case{"\r\n", ""},
                        Case{"a\r\n\r\nb", "a" + esc + esc + "b"}, Case{"", ""}})
    EXPECT_EQ(TFreeExcelS::CleanText(c.in), c.out) << c.in.toStdString();
}

TEST(FreeExcelS, CommentAndFontRecords) {
  TFreeExcelS w{QString()};
  ASSERT_TRUE(w.WriteText(1, 1, "x", "note;\r\n"));
  w.SetFont(7, 12, TFreeExcelS::fsBold | TFreeExcelS::fsUnderline);
  ASSERT_TRUE(w.WriteNumber(1, 2, 1, "n"));
  const QByteArray file = w.FileBytes();
  EXPECT_EQ(file.mid(972, 27 + 22), "P;ECourier New CE;M200;L9\r\nP;EArial;M240;SBU;L9\r\n");
  EXPECT_TRUE(file.contains("F;P0;FG0R;SM5;Y1;X1 \r\nC;Y1;X1;K\"x\";Anote;; \033 :\r\n"));
  EXPECT_TRUE(file.contains("F;P0;FG0R;SM6;Y1;X2 \r\nC;Y1;X2;K1.00000000000000E+000;An \033 :\r\n"));

  // A column width goes between the fixed records and the cells.
  w.ColumnWidths[3] = 12;
  EXPECT_TRUE(w.FileBytes().contains("O;D;V0;K47;G100 0.001\r\nF;W3 3 12\r\nF;P0;FG0R;SM5;Y1;X1 \r\n"));
}

TEST(FreeExcelS, RowOrColumnBelowOneIsRefused) {
  TFreeExcelS w{QString()};
  EXPECT_FALSE(w.WriteText(0, 1, "x"));
  EXPECT_FALSE(w.WriteNumber(1, 0, 1));
  EXPECT_EQ(w.ErrorText(), QStringLiteral("Hodnoty (X,Y) nesmějí dosáhnout hodnotu 0"));
  EXPECT_EQ(w.FileBytes().size(), 1060);
}

class GridExportTest : public ::testing::Test {
 protected:
  QByteArray Export(const TGridRows& rows, const std::vector<TExportCell>& cells,
                    const std::vector<QDateTime>& times = {}) {
    const QString path = dir_.filePath("out.xls");
    EXPECT_TRUE(ExportGrid(path, rows, cells, times));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.xls"});
    return kvx::test::ReadBytes(path);
  }
  QTemporaryDir dir_;
  kvx::test::MessageRecorder messages_;
};

TEST_F(GridExportTest, MemoryViewPositionIsANumber) {
  const TGridRows rows =
      MemoryViewRows(Device("MK1", 8, 1), Functions(0), Records(8, {{7, "x0", "12345", "01", "0032", 0, ""}}),
                     "C1", Language());
  const QByteArray file = Export(rows, MemoryExportCells(rows.Header.size()));
  EXPECT_TRUE(file.contains("F;P0;FG0R;SM5;Y1;X1 \r\nC;Y1;X1;K\"T27\"\r\n"));
  EXPECT_TRUE(file.contains("\r\nC;Y2;X1;K7.00000000000000E+000\r\n"));
  EXPECT_TRUE(file.contains("\r\nC;Y2;X2;K\"x012345\"\r\n"));
  EXPECT_TRUE(file.endsWith("\r\nE\r\n"));
  EXPECT_TRUE(messages_.Texts().isEmpty());
}

TEST_F(GridExportTest, FileViewTypedColumnsFollowTheMap) {
  TGridRows rows;
  rows.Header = {"Num", "Pos", "User1", "Serial"};
  rows.Cells = {{"12", "3", "45", "x0"},
                {"", "4", "b", "x1"},
                {"1a", "5", "c", "x2"},
                {"99", "6", "d", "x3", "hidden"}};
  std::vector<int> list{0, 7, 0, 8, 1};
  const TColumnMap map = TColumnMap::FromList(list, {true, true, false, false, false}, 0);
  ASSERT_EQ(map.Kind(0), kvx::ColumnKind::kUserNumber);
  const std::vector<TExportCell> cells = FileExportCells(map, 4);
  EXPECT_EQ(cells, (std::vector<TExportCell>{TExportCell::Number, TExportCell::Number, TExportCell::Text,
                                             TExportCell::Text}));
  const QByteArray file = Export(rows, cells);
  EXPECT_TRUE(file.contains("C;Y2;X1;K1.20000000000000E+001\r\n"));
  EXPECT_TRUE(file.contains("C;Y2;X2;K3.00000000000000E+000\r\n"));
  EXPECT_TRUE(file.contains("C;Y2;X3;K\"45\"\r\n"));  // a user text, not a number
  EXPECT_TRUE(file.contains("C;Y3;X1;K\"\"\r\n"));
  EXPECT_TRUE(file.contains("C;Y4;X1;K\"1a\"\r\n"));
  EXPECT_FALSE(file.contains("hidden"));
  EXPECT_FALSE(file.contains("X5"));
}

// The user number is typed where the visible user columns put it, not at a fixed column.
TEST_F(GridExportTest, ListPagesTypeTheirUserNumberAndTime) {
  EXPECT_EQ(ListExportCells(5, -1),
            (std::vector<TExportCell>{TExportCell::Text, TExportCell::Text, TExportCell::DateTime,
                                      TExportCell::Text, TExportCell::Text}));
  EXPECT_EQ(ListExportCells(5, 4)[4], TExportCell::Number);

  TGridRows rows;
  rows.Header = {"Code", "Button", "Time", "Battery", "User1"};
  rows.Cells = {{"x012345", "1", "15.1.2024 18:00", "ok", "17"}, {"x012346", "2", "bad", "low", "door"}};
  const QByteArray file =
      Export(rows, ListExportCells(5, -1), {QDateTime(QDate(2024, 1, 15), QTime(18, 0)), QDateTime()});
  EXPECT_TRUE(file.contains("F;P27;FG0R;SM5;Y2;X3 \r\nC;Y2;X3;K4.53067500000000E+004\r\n"));
  EXPECT_TRUE(file.contains("F;P0;FG0R;SM5;Y3;X3 \r\nC;Y3;X3;K\"bad\"\r\n"));
  EXPECT_TRUE(file.contains("C;Y2;X5;K\"17\"\r\n"));
}

TEST_F(GridExportTest, EmptyViewAndMonitoringPage) {
  TGridRows empty;
  empty.Header = {"A", "B"};
  empty.Cells = {QStringList(2)};
  EXPECT_EQ(Cells(Export(empty, MemoryExportCells(2))),
            "F;P0;FG0R;SM5;Y1;X1 \r\nC;Y1;X1;K\"A\"\r\nF;P0;FG0R;SM5;Y1;X2 \r\nC;Y1;X2;K\"B\"\r\n"
            "F;P0;FG0R;SM5;Y2;X1 \r\nC;Y2;X1;K\"\"\r\nF;P0;FG0R;SM5;Y2;X2 \r\nC;Y2;X2;K\"\"\r\n");
  EXPECT_EQ(Export(TGridRows{}, {}), ExpectedHeader() + kFontAndFixed + "E\r\n");
}

TEST_F(GridExportTest, TextsAreWrittenInTheCodePage) {
  TGridRows rows;
  rows.Header = {QStringLiteral("Příjem")};
  rows.Cells = {{QStringLiteral("dveře\r\n ")}};
  const QByteArray file = Export(rows, {TExportCell::Text});
  EXPECT_TRUE(file.contains("K\"P\xf8\xedjem\"\r\n"));
  EXPECT_TRUE(file.contains("K\"dve\xf8\x65\"\r\n"));
}

// A target that cannot be replaced keeps its bytes; nothing else is left in its folder.
TEST_F(GridExportTest, FailureLeavesTheOldFileAndNothingElse) {
  const QString path = dir_.filePath("old.xls");
  kvx::test::WriteBytes(path, "old");
  QFile::setPermissions(path, QFileDevice::ReadOwner);
  TGridRows rows;
  rows.Header = {"A"};
  rows.Cells = {{"1"}};
  EXPECT_FALSE(ExportGrid(path, rows, {TExportCell::Number}));
  EXPECT_EQ(kvx::test::ReadBytes(path), "old");
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.xls"});
  ASSERT_EQ(messages_.Messages().size(), 1);
  EXPECT_EQ(messages_.Messages()[0].text,
            QStringLiteral("Soubor \"%1\" nelze vytvořit - chyba:\r\nPermission denied").arg(path));
  EXPECT_EQ(messages_.Messages()[0].icon, kvx::MsgIcon::Error);

  const QString missing = dir_.filePath("no/such/folder/x.xls");
  EXPECT_FALSE(ExportGrid(missing, rows, {TExportCell::Number}));
  ASSERT_EQ(messages_.Messages().size(), 2);
  EXPECT_TRUE(messages_.Messages()[1].text.startsWith(
      QStringLiteral("Soubor \"%1\" nelze vytvořit - chyba:\r\n").arg(missing)));
}

// In a folder the user may not write to, the export fails the same way.
TEST_F(GridExportTest, ReadOnlyFolder) {
  QTemporaryDir parent;
  const QString folder = parent.filePath("ro");
  ASSERT_TRUE(QDir().mkdir(folder));
  const QString path = folder + "/x.xls";
  kvx::test::WriteBytes(path, "old");
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  QFile probe(folder + "/probe");
  if (probe.open(QIODevice::WriteOnly)) {
    probe.remove();
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    GTEST_SKIP() << "this user writes into read-only folders";
  }
  TGridRows rows;
  rows.Header = {"A"};
  rows.Cells = {{"1"}};
  EXPECT_FALSE(ExportGrid(path, rows, {TExportCell::Number}));
  EXPECT_EQ(kvx::test::ReadBytes(path), "old");
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"x.xls"});
  ASSERT_EQ(messages_.Texts().size(), 1);
  EXPECT_TRUE(
      messages_.Texts()[0].startsWith(QStringLiteral("Soubor \"%1\" nelze vytvořit - chyba:\r\n").arg(path)));
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

}  // namespace
