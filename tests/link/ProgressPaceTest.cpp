#include <gtest/gtest.h>

#include "link/ProgressPace.h"

using kvx::TProgressPace;
using namespace std::chrono_literals;

namespace {

// When a value that comes then is painted, after the paints before it.
TEST(ProgressPace, AValueWaitsOnlyForTheRestOfTheFrameOfTheLastPaint) {
  struct Case {
    const char* name;
    std::vector<int> painted;  // ms; a negative entry restarts the window
    int comes;                 // ms
    int waits;                 // ms
  };
  const Case cases[] = {
      {"the first value of a window", {}, 3, 0},
      {"right after a paint", {100}, 100, 16},
      {"within the frame", {100}, 110, 6},
      {"at the frame's end", {100}, 116, 0},
      {"long after", {100}, 500, 0},
      {"the last paint counts", {100, 120}, 130, 6},
      {"a window shown anew", {100, -1}, 101, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TProgressPace::Clock::time_point start{};
    TProgressPace pace;
    for (int at : c.painted) {
      if (at < 0)
        pace.Restart();
      else
        pace.Painted(start + std::chrono::milliseconds(at));
    }
    EXPECT_EQ(pace.Wait(start + std::chrono::milliseconds(c.comes)), std::chrono::milliseconds(c.waits));
  }
}

}  // namespace
