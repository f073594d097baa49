#pragma once

#include <chrono>

namespace kvx {

// When the progress window paints a new value: at once when it last
// painted at least a frame ago, else at the end of that frame. A screen
// shows no more than a frame's worth of a bar, so painting more often is
// work nobody sees; and the newest value is on the screen within a frame,
// however the values come. Times are plain values here, without a clock
// or a window, so that every decision can be checked on its own.
class TProgressPace {
 public:
  using Clock = std::chrono::steady_clock;
  // One frame of a 60 Hz screen.
  static constexpr std::chrono::milliseconds kFrame{16};

  // How long a value that comes at `now` waits before it is painted; zero:
  // paint it now.
  Clock::duration Wait(Clock::time_point now) const;
  // A value was painted at `now`.
  void Painted(Clock::time_point now);
  // The window shows anew: its first value is painted at once.
  void Restart();

 private:
  bool painted_ = false;
  Clock::time_point last_{};
};

}  // namespace kvx
