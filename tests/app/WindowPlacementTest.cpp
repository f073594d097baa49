#include <gtest/gtest.h>

#include "app/WindowPlacement.h"

namespace {

TEST(WindowPlacement, TheWindowIsKeptOnAScreen) {
  const QMargins frame(1, 20, 1, 5);
  const QSize minimum(600, 500);
  const QRect screen(0, 0, 1280, 900);
  const QRect right(1280, 0, 1920, 1080);
  struct Case {
    const char* name;
    QRect stored;
    QList<QRect> screens;
    QRect placed;
  } cases[] = {
      {"fits", QRect(190, 150, 710, 550), {screen}, QRect(190, 150, 710, 550)},
      {"too large", QRect(190, 150, 5000, 4000), {screen}, QRect(0, 0, 1278, 875)},
      {"off the right and bottom", QRect(1000, 700, 710, 550), {screen}, QRect(568, 325, 710, 550)},
      {"off the left and top", QRect(-500, -30, 710, 550), {screen}, QRect(0, 0, 710, 550)},
      {"below the minimum", QRect(10, 10, 1, 1), {screen}, QRect(10, 10, 600, 500)},
      {"on the second screen", QRect(1400, 100, 710, 550), {screen, right}, QRect(1400, 100, 710, 550)},
      {"mostly on the second screen",
       QRect(1000, 100, 710, 550),
       {screen, right},
       QRect(1280, 100, 710, 550)},
      {"on no screen", QRect(5000, 5000, 710, 550), {screen, right}, QRect(568, 325, 710, 550)},
      {"a screen smaller than the minimum",
       QRect(50, 50, 700, 550),
       {QRect(100, 0, 500, 400)},
       QRect(100, 0, 498, 375)},
      {"a work area below a panel", QRect(0, 0, 710, 550), {QRect(0, 30, 1280, 870)}, QRect(0, 30, 710, 550)},
  };
  for (const Case& c : cases) {
    const QRect placed = PlaceOnScreen(c.stored, frame, c.screens, minimum);
    EXPECT_EQ(placed, c.placed) << c.name << ": " << placed.x() << "," << placed.y() << " " << placed.width()
                                << "x" << placed.height();
  }
  EXPECT_EQ(PlaceOnScreen(QRect(1, 2, 3, 4), frame, {}, minimum), QRect(1, 2, 3, 4));
}

TEST(WindowPlacement, TheLeastSizeNeverPassesTheScreen) {
  const QMargins frame(1, 20, 1, 5);
  const QRect screen(0, 0, 1280, 900);
  struct Case {
    const char* name;
    QSize wanted;
    QRect area;
    QSize least;
  } cases[] = {
      {"the design's", QSize(600, 500), screen, QSize(600, 500)},
      {"what the controls need", QSize(1100, 700), screen, QSize(1100, 700)},
      {"wider than the screen", QSize(1300, 700), screen, QSize(1278, 700)},
      {"higher than the screen", QSize(700, 1000), screen, QSize(700, 875)},
      {"a work area below a panel", QSize(600, 900), QRect(0, 30, 1280, 870), QSize(600, 845)},
      {"no room at all", QSize(600, 500), QRect(0, 0, 1, 10), QSize(0, 0)},
  };
  for (const Case& c : cases) {
    const QSize least = MinimumOnScreen(c.wanted, frame, c.area);
    EXPECT_EQ(least, c.least) << c.name << ": " << least.width() << "x" << least.height();
  }
}

}  // namespace
