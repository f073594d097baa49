#include <gtest/gtest.h>

#include "monitor/MessageWindowLayout.h"

using kvx::MessagePicturePlace;
using kvx::MessageWindowSize;

TEST(MessageWindowLayout, ThePictureTakesTheRoomBelowTheTextScaledDownOnly) {
  struct Case {
    const char* name;
    QSize client;
    int text;
    QSize picture;
    QRect place;
  };
  const Case cases[] = {
      {"fits, centred below", {194, 144}, 20, {125, 41}, {35, 62, 125, 41}},
      {"too high", {594, 194}, 20, {300, 190}, {160, 20, 274, 174}},
      {"too wide", {294, 194}, 20, {1200, 100}, {0, 95, 294, 24}},
      {"text over two lines", {594, 194}, 60, {1200, 800}, {197, 60, 201, 134}},
      {"no room left", {594, 194}, 194, {125, 41}, {}},
      {"text taller than the window", {594, 194}, 300, {125, 41}, {}},
      {"no picture", {194, 144}, 20, {}, {}},
      {"a line too thin to show", {100, 100}, 50, {1, 1000}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(MessagePicturePlace(c.client, c.text, c.picture), c.place) << c.name;
}

TEST(MessageWindowLayout, TheWindowFitsTheTextAndThePictureWithinItsLimits) {
  // One line of 20 pixels as long as it fits, more lines below a width.
  const auto lines = [](int lineWidth) {
    return [lineWidth](int width) { return 20 * ((lineWidth + width - 1) / std::max(width, 1)); };
  };
  struct Case {
    const char* name;
    int line;
    QSize picture;
    QSize window;
  };
  const Case cases[] = {
      {"small: the least window", 80, {125, 41}, {200, 150}},
      {"wide picture that fits", 80, {400, 100}, {406, 150}},
      {"large picture: narrowed to its scaled width", 80, {1200, 800}, {267, 200}},
      {"long line wraps at the widest window", 5000, {125, 41}, {600, 200}},
      {"no picture", 300, {}, {306, 150}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageWindowSize(c.line, lines(c.line), c.picture), c.window) << c.name;
}
