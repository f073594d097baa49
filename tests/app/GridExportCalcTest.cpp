#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include "ViewsWorld.h"
#include "app/GridExport.h"
#include "platform/CodePage.h"
#include "support/FileBytes.h"

namespace {

struct CsvCell {
  QString text;
  bool quoted = false;
};

// One CSV line as LibreOffice writes it with every text cell quoted; quoted fields may hold line breaks.
std::vector<std::vector<CsvCell>> ParseCsv(const QString& csv) {
  std::vector<std::vector<CsvCell>> rows(1, std::vector<CsvCell>(1));
  bool inQuotes = false;
  for (qsizetype i = 0; i < csv.size(); ++i) {
    const QChar c = csv[i];
    CsvCell& cell = rows.back().back();
    if (inQuotes) {
      if (c == u'"' && i + 1 < csv.size() && csv[i + 1] == u'"') {
        cell.text += c;
        ++i;
      } else if (c == u'"') {
        inQuotes = false;
      } else {
        cell.text += c;
      }
    } else if (c == u'"') {
      inQuotes = cell.quoted = true;
    } else if (c == u',') {
      rows.back().emplace_back();
    } else if (c == u'\n') {
      rows.emplace_back(1);
    } else if (c != u'\r') {
      cell.text += c;
    }
  }
  if (rows.back().size() == 1 && rows.back()[0].text.isEmpty()) rows.pop_back();
  return rows;
}

// The spreadsheet program opens a File view export with the view's cells; position and user number
// are numbers, every other cell is text.
TEST(GridExportCalc, LibreOfficeReadsTheFileViewCells) {
  const QString soffice = QStandardPaths::findExecutable("soffice");
  if (soffice.isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";

  std::vector<int> list;
  ParseColumnList(u"12,7,8,9,10,11,0,1,2,3,4,5,6,15,", list);
  const TColumnMap map = TColumnMap::FromList(list, {true, true, true, true, true}, 0);
  const TGridRows rows = FileViewRows(Device("MK1", 9, 1), Functions(0),
                                      Records(9, {{7, "x0", "12345", "02", "0032", 42, "door, hall"},
                                                  {2, "x1", "0000A", "01", "0032", 0, "a;b"}}),
                                      map, 0, true, kUserNames, Language());
  const int columns = static_cast<int>(rows.Header.size());

  QTemporaryDir dir;
  const QString xls = dir.filePath("view.xls");
  ASSERT_TRUE(ExportGrid(xls, rows, FileExportCells(map, columns)));
  QProcess p;
  p.start(soffice, {"-env:UserInstallation=" + QUrl::fromLocalFile(dir.filePath("profile")).toString(),
                    "--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true",
                    "--outdir", dir.path(), xls});
  ASSERT_TRUE(p.waitForFinished(120000)) << "soffice did not finish";
  const auto csv = ParseCsv(QString::fromUtf8(kvx::test::ReadBytes(dir.filePath("view.csv"))));

  ASSERT_EQ(csv.size(), rows.Cells.size() + 1);
  for (std::size_t r = 0; r < csv.size(); ++r) {
    ASSERT_EQ(csv[r].size(), static_cast<std::size_t>(columns)) << "row " << r;
    for (int j = 0; j < columns; ++j) {
      const QString view = r == 0 ? rows.Header[j] : rows.Cells[r - 1][j];
      const int kind = map.Kind(j);
      const bool number =
          r > 0 && (kind == kvx::ColumnKind::kPosition || kind == kvx::ColumnKind::kUserNumber);
      EXPECT_EQ(csv[r][j].text, view) << "row " << r << " column " << j;
      if (!view.isEmpty()) {
        EXPECT_EQ(csv[r][j].quoted, !number) << "row " << r << " column " << j;
      }
    }
  }
}

}  // namespace
