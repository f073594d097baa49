#include <gtest/gtest.h>

#include <numeric>

#include "app/StatusBarLayout.h"

namespace {

// Every character one pixel wide, "…" included, so that the cases read as counts.
int Characters(QStringView text) { return static_cast<int>(text.size()); }

struct PathCase {
  const char* name;
  const char* path;
  int width;
  const char* shown;
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class ElidePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(ElidePathTest, KeepsTheFileNameAndShortensTheFoldersFirst) {
  const PathCase& c = GetParam();
  const QString shown = ElidePath(QString::fromUtf8(c.path), c.width, Characters);
  EXPECT_EQ(shown.toStdString(), c.shown);
  EXPECT_LE(Characters(shown), std::max(c.width, 1));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ElidePathTest,
    ::testing::Values(PathCase{"Fits", "/home/site/gate.kvt", 19, "/home/site/gate.kvt"},
                      PathCase{"OneShort", "/home/site/gate.kvt", 18, "/home/si…/gate.kvt"},
                      PathCase{"OnlyTheRoot", "/home/site/gate.kvt", 11, "/…/gate.kvt"},
                      PathCase{"NoFolderLeft", "/home/site/gate.kvt", 10, "…/gate.kvt"},
                      PathCase{"TheNameAlone", "/home/site/gate.kvt", 9, "gate.kvt"},
                      PathCase{"TheNameCutInItsMiddle", "/home/site/gate.kvt", 7, "gat…kvt"},
                      PathCase{"TheNameCutOneMoreAtTheStart", "/home/site/gate.kvt", 6, "gat…vt"},
                      PathCase{"NothingFits", "/home/site/gate.kvt", 0, "…"},
                      PathCase{"BackslashesToo", "C:\\data\\door.kvt", 12, "C:…\\door.kvt"},
                      PathCase{"NoFolder", "door.kvt", 6, "doo…vt"}, PathCase{"Empty", "", 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct WidthCase {
  const char* name;
  int available;
  std::array<TStatusPanelNeed, kStatusPanelCount> needs;
  std::array<int, kStatusPanelCount> widths;
};
void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.name; }

class StatusPanelWidthsTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(StatusPanelWidthsTest, Widths) {
  const WidthCase& c = GetParam();
  const std::array<int, kStatusPanelCount> widths = StatusPanelWidths(c.available, c.needs);
  EXPECT_EQ(widths, c.widths);
  const int designs = std::accumulate(c.needs.begin(), c.needs.end(), 0,
                                      [](int sum, const TStatusPanelNeed& n) { return sum + n.Design; });
  EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), std::max(c.available, designs));
}

// The design's widths 90, 150, 60, 60 and 50; texts of 200, 150, 70 and 55 pixels; a path of 300
// whose file name needs 80.
constexpr std::array<TStatusPanelNeed, kStatusPanelCount> kUsual{
    {{90, 200}, {150, 150}, {60, 70}, {60, 55}, {50, 300, 80}}};

INSTANTIATE_TEST_SUITE_P(
    Bars, StatusPanelWidthsTest,
    ::testing::Values(
        WidthCase{"RoomForEverything", 1000, kUsual, {200, 150, 70, 60, 520}},
        WidthCase{"JustRoomForEverything", 780, kUsual, {200, 150, 70, 60, 300}},
        // 410 of design, 30 more for the file name, 10 for "On-line": 40 of the 110 the name needs.
        WidthCase{"TheFileNameBeforeTheLongestText", 490, kUsual, {130, 150, 70, 60, 80}},
        WidthCase{"TheFileNameBeforeAnyText", 430, kUsual, {90, 150, 60, 60, 70}},
        WidthCase{"BelowTheDesign", 300, kUsual, {90, 150, 60, 60, 50}},
        WidthCase{"NoFileOpen",
                  600,
                  {{{90, 200}, {150, 150}, {60, 0}, {60, 0}, {50, 0, 0}}},
                  {200, 150, 60, 60, 130}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StatusBarLayout, PathNamePart) {
  EXPECT_EQ(PathNamePart(QStringLiteral("/home/site/gate.kvt")), QStringLiteral("…/gate.kvt"));
  EXPECT_EQ(PathNamePart(QStringLiteral("C:\\data\\door.kvt")), QStringLiteral("…\\door.kvt"));
  EXPECT_EQ(PathNamePart(QStringLiteral("door.kvt")), QStringLiteral("door.kvt"));
}

}  // namespace
