#include "link/ProgressPace.h"

namespace kvx {

TProgressPace::Clock::duration TProgressPace::Wait(Clock::time_point now) const {
  if (!painted_ || now >= last_ + kFrame) return Clock::duration::zero();
  return last_ + kFrame - now;
}

void TProgressPace::Painted(Clock::time_point now) {
  painted_ = true;
  last_ = now;
}

void TProgressPace::Restart() { painted_ = false; }

}  // namespace kvx
