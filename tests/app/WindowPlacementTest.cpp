/*
 * Checks the window geometry helpers with tables of cases. It covers where a stored window lands
 * among the screens' work areas, the least size a window may ask for, the frame guessed for
 * centring a dialog, and where that dialog's corner goes.
 */
#include <gtest/gtest.h>

#include "app/WindowPlacement.h"

namespace {

TEST(WindowPlacement, TheWindowIsKeptOnAScreen) {
  // The frame adds 1+1 = 2 to each width and 20+5 = 25 to each height. A window too large for the
  // 1280x900 screen shrinks to 1278x875. One off the right and bottom moves to 1280-710-2 = 568
  // and 900-550-25 = 325.
  const QMargins frame(1, 20, 1, 5);
  const QSize minimum(600, 500);
  const QRect screen(0, 0, 1280, 900);
  // A screen to the right of the first. "mostly on the second screen" overlaps it by 430 pixels
  // against 280 on the first, so the window is expected wholly on it at x = 1280.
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
  // A window on no screen is expected on the first screen of the list, clamped like one off its
  // right and bottom. A screen smaller than the minimum caps the size at 500-2 by 400-25.
  for (const Case& c : cases) {
    const QRect placed = PlaceOnScreen(c.stored, frame, c.screens, minimum);
    EXPECT_EQ(placed, c.placed) << c.name << ": " << placed.x() << "," << placed.y() << " " << placed.width()
                                << "x" << placed.height();
  }
  // With no screens the stored rectangle comes back as it was, even below the minimum.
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
    // The wanted size is cut to the area less the frame, and never goes below zero. A 1x10 area
    // gives 1-2 and 10-25, both expected as 0.
    const QSize least = MinimumOnScreen(c.wanted, frame, c.area);
    EXPECT_EQ(least, c.least) << c.name << ": " << least.width() << "x" << least.height();
  }
}

TEST(WindowPlacement, ADialogsCentringGuessesTheFrameOfTheWindowsShown) {
  struct Case {
    const char* name;
    QList<QSize> frames;
    QSize guess;
  } cases[] = {
      {"no window shown", {}, QSize(10, 40)},
      {"a window not framed yet", {QSize(0, 0)}, QSize(10, 40)},
      {"a framed window", {QSize(1, 20)}, QSize(1, 20)},
      {"the first window with both sides", {QSize(1, 20), QSize(5, 30)}, QSize(1, 20)},
      {"the largest until both are known", {QSize(2, 0), QSize(0, 0), QSize(1, 20)}, QSize(2, 20)},
      {"too wide a side", {QSize(10, 20)}, QSize(10, 40)},
      {"too high a top", {QSize(1, 40)}, QSize(10, 40)},
      {"only the top known", {QSize(0, 25)}, QSize(10, 40)},
  };
  // Width and top are taken as the largest seen until both are nonzero: (2,0), (0,0), (1,20) give
  // (2,20). The guesses (10,20), (1,40) and a top alone fall back to the default 10x40.
  for (const Case& c : cases) EXPECT_EQ(DialogFrameGuess(c.frames), c.guess) << c.name;
}

TEST(WindowPlacement, ADialogIsCentredOnItsWindowButForTheFrameAndKeptInTheArea) {
  const QSize dialog(340, 346);
  const QRect screen(0, 0, 1280, 1024);
  struct Case {
    const char* name;
    TDialogPlace place;
    QPoint corner;
  } cases[] = {
      {"frame not known yet", {QPoint(544, 405), QSize(10, 40), screen}, QPoint(364, 192)},
      {"framed", {QPoint(443, 427), QSize(2, 2), screen}, QPoint(271, 252)},
      {"off the right", {QPoint(1200, 500), QSize(10, 40), screen}, QPoint(930, 287)},
      {"off the left", {QPoint(100, 500), QSize(10, 40), screen}, QPoint(0, 287)},
      {"off the bottom", {QPoint(600, 1000), QSize(10, 40), screen}, QPoint(420, 638)},
      {"off the top", {QPoint(600, 100), QSize(10, 40), screen}, QPoint(420, 0)},
      {"below a panel", {QPoint(600, 100), QSize(1, 20), QRect(0, 30, 1280, 994)}, QPoint(429, 30)},
      {"framed by a window manager", {QPoint(545, 425), QSize(1, 20), screen}, QPoint(374, 232)},
  };
  // The corner is the point less half the dialog and less the frame guess: 544-170-10 = 364 and
  // 405-173-40 = 192. It is then kept in the area, so off the right it stops at 1280-340-10 = 930.
  for (const Case& c : cases) EXPECT_EQ(DialogCorner(c.place, dialog), c.corner) << c.name;
  // An odd size: half of it rounded down.
  EXPECT_EQ(DialogCorner({QPoint(100, 100), QSize(1, 1), screen}, QSize(5, 7)), QPoint(97, 96));
}

}  // namespace
