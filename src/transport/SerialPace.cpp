/*
 * Turns the line's byte time and a learned lag into the sleeps of a serial reply wait; only Looked
 * changes state, moving lag_ between zero and 16 byte times.
 */
#include "transport/SerialPace.h"

#include <algorithm>

namespace kvx {

SerialPace::Duration SerialPace::FirstLook(int wanted, int queued) const {
  if (queued >= wanted) return Duration::zero();
  return (wanted - queued + 1) * byteTime_ + lag_;
}

SerialPace::Look SerialPace::Looked(int wanted, int queued) {
  const int missing = wanted - queued;
  if (missing <= 0) {
    lag_ -= std::min(lag_, byteTime_ / kLagEase);
    return Look::kComplete;
  }
  // For example, with wanted 16 and queued 14, missing is 2 and 2 * 8 <= 16, so the reply is
  // nearly complete; with queued 13, 24 > 16 makes it short.
  if (queued > 0 && missing * kNearMiss <= wanted) {
    lag_ = std::min(lag_ + byteTime_ / kLagRise, kMostLag * byteTime_);
    return Look::kNearlyComplete;
  }
  return Look::kShort;
}

SerialPace::Duration SerialPace::RestSleep(int missing) const { return std::max(missing - 1, 0) * byteTime_; }

SerialPace::Duration SerialPace::RestLimit(int missing) const { return (missing + 1) * byteTime_ + lag_; }

SerialPace::Duration SerialPace::AfterPause(int wanted, int queued) const {
  if (queued >= wanted) return Duration::zero();
  return (wanted - queued) * byteTime_ + lag_;
}

}  // namespace kvx
