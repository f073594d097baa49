#include <gtest/gtest.h>

#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ViewsWorld.h"
#include "app/GridPrint.h"
#include "support/TestPaths.h"

namespace {

namespace kind = kvx::ColumnKind;

using Widths = std::vector<int>;

struct ColumnCase {
  const char* name;
  Widths headers;
  std::vector<TPrintColumnRule> rules;
  int pageWidth;
  Widths widths;
};
void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }

const TPrintColumnRule kFixed{};
const TPrintColumnRule kFlexible{0, true};
const TPrintColumnRule kAtLeast200{200, false};

class PrintColumnsTest : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(PrintColumnsTest, Widths) {
  const ColumnCase& c = GetParam();
  std::vector<QSize> sizes;
  for (int w : c.headers) sizes.emplace_back(w, 90);
  const std::vector<TPrintColumn> columns = PrintColumns(sizes, c.rules, c.pageWidth);
  Widths widths;
  int left = 150;
  for (const TPrintColumn& column : columns) {
    widths.push_back(column.Width);
    EXPECT_EQ(column.Left, left);
    EXPECT_EQ(column.Height, 90);
    left += column.Width + 40;
  }
  EXPECT_EQ(widths, c.widths);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PrintColumnsTest,
    ::testing::Values(
        // (4800 - 320 - 300 - 2000) / 2 = 1090, at most 600.
        ColumnCase{"TwoUserColumnsCappedAt600",
                   {1200, 800, 300, 250},
                   {kFixed, kFixed, kFlexible, kFlexible},
                   4800,
                   {1200, 800, 600, 600}},
        // (4800 - 620 - 3000) / 3 = 393.33: toward zero.
        ColumnCase{"FlexibleRoundsTowardZero",
                   {3000, 100, 100, 100},
                   {kFixed, kFlexible, kFlexible, kFlexible},
                   4800,
                   {3000, 393, 393, 393}},
        ColumnCase{
            "MinimumRaisesOnlyNarrowHeaders", {150, 260}, {kAtLeast200, kAtLeast200}, 4800, {200, 260}},
        ColumnCase{"AWideHeaderKeepsItsWidth", {300, 100}, {kFixed, kFixed}, 4800, {300, 100}},
        ColumnCase{"NoFlexibleColumnKeepsWidths", {5000, 700}, {kFixed, kFixed}, 4800, {5000, 700}},
        // A wide view: (4800 - 620 - 5000) / 2 < 0; each user column keeps its header's width.
        ColumnCase{"WideViewKeepsUserHeaders",
                   {5000, 150, 400},
                   {kFixed, kFlexible, kFlexible},
                   4800,
                   {5000, 150, 400}},
        ColumnCase{"FlexibleNarrowerThanOneHeader",
                   {3500, 100, 450},
                   {kFixed, kFlexible, kFlexible},
                   4800,
                   {3500, 340, 450}}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<int> Minimums(const std::vector<TPrintColumnRule>& rules) {
  std::vector<int> out;
  for (const TPrintColumnRule& r : rules) out.push_back(r.Minimum);
  return out;
}
std::vector<bool> Flexible(const std::vector<TPrintColumnRule>& rules) {
  std::vector<bool> out;
  for (const TPrintColumnRule& r : rules) out.push_back(r.Flexible);
  return out;
}

TEST(PrintRules, PerPage) {
  EXPECT_EQ(Minimums(MemoryPrintRules(7)), (std::vector<int>{0, 0, 0, 200, 0, 200, 0}));
  EXPECT_EQ(Flexible(MemoryPrintRules(7)), std::vector<bool>(7, false));
  EXPECT_EQ(Minimums(MemoryPrintRules(4)).size(), 4u);

  EXPECT_EQ(Minimums(HistoryPrintRules(7)), (std::vector<int>{0, 0, 350, 300, 0, 0, 0}));
  EXPECT_EQ(Flexible(HistoryPrintRules(7)),
            (std::vector<bool>{false, false, false, false, false, true, true}));

  EXPECT_EQ(Minimums(BatteryPrintRules(6)), (std::vector<int>{0, 300, 350, 0, 0, 0}));
  EXPECT_EQ(Flexible(BatteryPrintRules(6)), (std::vector<bool>{false, false, false, false, true, true}));
  EXPECT_EQ(Flexible(BatteryPrintRules(3)), std::vector<bool>(3, false));

  std::vector<int> list;
  ParseColumnList(u"9,0,7,8,11,4,6,21,41,15,", list);
  const TColumnMap map = TColumnMap::FromList(list, {true, true, false, false, true}, 1);
  const auto file = FilePrintRules(map, 9);
  EXPECT_EQ(Minimums(file), (std::vector<int>{0, 0, 0, 0, 200, 200, 200, 200, 0}));
  EXPECT_EQ(Flexible(file), (std::vector<bool>{false, false, true, true, false, false, false, false, false}));
}

}  // namespace

void PrintTo(const TPrintLine& line, std::ostream* os) {
  *os << "{row " << line.Row << " at " << line.Y << "}";
}

namespace {

struct PagesCase {
  const char* name;
  int rows;
  int pageHeight;
  std::vector<TPrintPage> pages;
};
void PrintTo(const PagesCase& c, std::ostream* os) { *os << c.name; }

class PrintPagesTest : public ::testing::TestWithParam<PagesCase> {};

// Rows 90 high step 100 from y = 100; a page breaks once y passes its height - 100.
TEST_P(PrintPagesTest, Pages) {
  const PagesCase& c = GetParam();
  EXPECT_EQ(PrintPages(c.rows, 90, c.pageHeight), c.pages);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PrintPagesTest,
    ::testing::Values(
        PagesCase{"OnePage", 3, 500, {{{0, 100}, {1, 200}, {2, 300}}}},
        PagesCase{"HeaderRepeated", 5, 500, {{{0, 100}, {1, 200}, {2, 300}, {3, 400}}, {{0, 100}, {4, 200}}}},
        // The last row passes the limit: a last page with the header alone.
        PagesCase{"LastPageOnlyHeader", 3, 400, {{{0, 100}, {1, 200}, {2, 300}}, {{0, 100}}}},
        PagesCase{"EmptyViewHeaderAndOneRow", 2, 7000, {{{0, 100}, {1, 200}}}},
        PagesCase{"NoRows", 0, 7000, {}}),
    [](const auto& info) { return std::string(info.param.name); });

QString RunTool(const QString& tool, const QStringList& args) {
  QProcess p;
  p.start(tool, args);
  p.waitForFinished(60000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

class PrintPdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pdftotext_ = QStandardPaths::findExecutable("pdftotext");
    pdfinfo_ = QStandardPaths::findExecutable("pdfinfo");
    if (pdftotext_.isEmpty() || pdfinfo_.isEmpty()) GTEST_SKIP() << "poppler-utils are not installed";
  }
  // A6 at the print resolution.
  void Print(const QString& path, const TGridRows& rows, const std::vector<TPrintColumnRule>& rules) {
    QPdfWriter writer(path);
    writer.setResolution(kPrintResolution);
    writer.setPageSize(QPageSize(QPageSize::A6));
    writer.setTitle(kPrintJobTitle);
    EXPECT_TRUE(PrintGrid(writer, rows, rules));
  }
  QString PageText(const QString& path, int page) {
    return RunTool(pdftotext_,
                   {"-layout", "-f", QString::number(page), "-l", QString::number(page), path, "-"});
  }
  int PageCount(const QString& path) {
    const QString info = RunTool(pdfinfo_, {path});
    for (const QString& line : info.split(u'\n'))
      if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
  }
  QString pdftotext_;
  QString pdfinfo_;
  QTemporaryDir dir_;
};

TGridRows SixtyRows() {
  TGridRows rows;
  rows.Header = {"Position", "Serial", "Function", "User number", "User 1", "User 2"};
  for (int r = 1; r <= 60; ++r)
    rows.Cells.push_back({QString::number(r), QStringLiteral("x0%1").arg(r, 5, 10, QChar(u'0')), "On",
                          QString::number(100 + r), QStringLiteral("door%1").arg(r),
                          QStringLiteral("hall%1").arg(r)});
  return rows;
}

std::vector<TPrintColumnRule> SixtyRules() {
  std::vector<int> list;
  ParseColumnList(u"6,0,1,4,7,8,9,", list);
  return FilePrintRules(TColumnMap::FromList(list, {true, true, true, false, false}, 0), 6);
}

// Every page starts with the bold header; every row is printed once.
TEST_F(PrintPdfTest, SixtyRowsOverPages) {
  const TGridRows rows = SixtyRows();
  const QString path = dir_.filePath("rows.pdf");
  Print(path, rows, SixtyRules());

  QPdfWriter probe(dir_.filePath("probe.pdf"));
  probe.setResolution(kPrintResolution);
  probe.setPageSize(QPageSize(QPageSize::A6));
  const TPrintLayout layout = MeasurePrintLayout(probe, rows, SixtyRules());
  ASSERT_GE(layout.Pages.size(), 2u);
  ASSERT_EQ(PageCount(path), static_cast<int>(layout.Pages.size()));

  QString all;
  for (int page = 1; page <= PageCount(path); ++page) {
    const QString text = PageText(path, page);
    EXPECT_TRUE(text.trimmed().startsWith("Position")) << "page " << page;
    for (const QString& header : rows.Header) EXPECT_EQ(text.count(header), 1) << "page " << page;
    all += text;
  }
  for (int r = 1; r <= 60; ++r) {
    EXPECT_EQ(all.count(QStringLiteral("door%1 ").arg(r)), 1) << r;
    EXPECT_EQ(all.count(QStringLiteral("hall%1\n").arg(r)), 1) << r;
  }
  const QString fonts = RunTool(QStandardPaths::findExecutable("pdffonts"), {path});
  EXPECT_TRUE(fonts.contains("Bold")) << fonts.toStdString();
  // Times New Roman is asked for; Debian gives its metric twin.
  if (QFontDatabase::hasFamily("Liberation Serif")) {
    EXPECT_TRUE(fonts.contains("LiberationSerif-Bold"));
  }
  EXPECT_TRUE(RunTool(pdfinfo_, {path}).contains(QRegularExpression("Title: +VARNEL")));

  // Page 1 drawn onto an image of the same size, kept for a look.
  QImage image(probe.width(), probe.height(), QImage::Format_RGB32);
  image.setDotsPerMeterX(qRound(kPrintResolution / 0.0254));
  image.setDotsPerMeterY(qRound(kPrintResolution / 0.0254));
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    PaintPrintPage(painter, MeasurePrintLayout(image, rows, SixtyRules()), rows, 0);
  }
  QDir().mkpath(kvx::test::ArtifactDir());
  EXPECT_TRUE(image.save(kvx::test::ArtifactDir() + "/print-page1.png"));
  QFile::copy(path, kvx::test::ArtifactDir() + "/print-rows.pdf");
}

// Each page's headers measured in the bold print font on a PDF page: every header is printed whole,
// the user number's too, which a column narrower than its header would cut ("User II").
TEST(PrintLayout, EveryHeaderFitsItsColumn) {
  QTemporaryDir dir;
  QPdfWriter device(dir.filePath("probe.pdf"));
  device.setResolution(kPrintResolution);
  device.setPageSize(QPageSize(QPageSize::A4));
  QFont bold(QStringLiteral("Times New Roman"), 10);
  bold.setBold(true);
  const QFontMetrics metrics(bold, &device);
  std::vector<int> list;
  ParseColumnList(u"6,7,8,0,1,4,6,", list);
  const TColumnMap map = TColumnMap::FromList(list, {true, true, false, false, false}, 0);
  const struct {
    const char* page;
    QStringList header;
    std::vector<TPrintColumnRule> rules;
  } pages[] = {
      {"Memory",
       {"Memory", "Serial number", "Button", "Function", "Channels", "Time", "RS-232"},
       MemoryPrintRules(7)},
      {"File", {"User ID", "User 1", "Memory", "Serial number", "Function", "Time"}, FilePrintRules(map, 6)},
      {"History",
       {"Serial number", "Button", "Received", "Battery", "User ID", "User 1", "User 2"},
       HistoryPrintRules(7)},
      {"Battery",
       {"Serial number", "Last reception", "Battery changed", "User ID", "User 1"},
       BatteryPrintRules(5)},
  };
  for (const auto& p : pages) {
    TGridRows rows;
    rows.Header = p.header;
    rows.Cells = {QStringList(p.header.size())};
    const TPrintLayout layout = MeasurePrintLayout(device, rows, p.rules);
    ASSERT_EQ(layout.Columns.size(), static_cast<size_t>(p.header.size())) << p.page;
    for (qsizetype j = 0; j < p.header.size(); ++j)
      EXPECT_GE(layout.Columns[j].Width, metrics.horizontalAdvance(p.header[j]))
          << p.page << " " << p.header[j].toStdString();
  }
}

// A device that cannot take the document is reported, on every page.
TEST(PrintGrid, ADeviceThatCannotBeginFails) {
  QPdfWriter nowhere(QStringLiteral("/no/such/folder/print.pdf"));
  TGridRows rows;
  rows.Header = {"Position"};
  rows.Cells = {{"1"}};
  EXPECT_FALSE(PrintGrid(nowhere, rows, MemoryPrintRules(1)));
  EXPECT_FALSE(PrintGrid(nowhere, TGridRows{}, {}));
}

TEST_F(PrintPdfTest, MonitoringPageGivesAnEmptyDocument) {
  const QString path = dir_.filePath("empty.pdf");
  Print(path, TGridRows{}, {});
  EXPECT_EQ(PageCount(path), 1);
  EXPECT_EQ(PageText(path, 1).trimmed(), QString());
}

TEST_F(PrintPdfTest, EmptyViewPrintsItsHeader) {
  TGridRows rows;
  rows.Header = {"Position", "Serial"};
  rows.Cells = {QStringList(2)};
  const QString path = dir_.filePath("view.pdf");
  Print(path, rows, MemoryPrintRules(2));
  EXPECT_EQ(PageCount(path), 1);
  EXPECT_EQ(PageText(path, 1).simplified(), QStringLiteral("Position Serial"));
}

}  // namespace
