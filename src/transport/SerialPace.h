#pragma once

#include <chrono>

namespace kvx {

// How long a wait for a reply on a serial line sleeps before it looks, and
// what each look teaches: from the time a byte takes at the line's rate and
// the lag the earlier replies showed (an adapter's or receiver's delay, the
// same for any reply, so it is added, never multiplied by the length).
// Times are plain numbers here, without a clock or the line, so that every
// decision can be checked on its own.
class SerialPace {
 public:
  using Duration = std::chrono::nanoseconds;

  // What a look after the first sleep found.
  enum class Look {
    kComplete,
    // Some bytes there, short by an eighth at most: the line runs later
    // than it did.
    kNearlyComplete,
    // None there, or far from complete: a receiver that paused, which says
    // nothing of the line.
    kShort,
  };

  explicit SerialPace(Duration byteTime) : byteTime_(byteTime) {}

  // With `queued` of `wanted` bytes there when the wait begins: how long
  // after its beginning to look. One byte time more than the bytes due, as
  // a reply starts only once the receiver has a byte of the command.
  Duration FirstLook(int wanted, int queued) const;
  // Judges what that look found, `queued` of `wanted`, and learns from it:
  // a complete reply lowers the lag by an eighth of a byte time, a nearly
  // complete one raises it by half of one, to 16 byte times at most.
  Look Looked(int wanted, int queued);
  // For a nearly complete reply `missing` bytes short at the look: how long
  // to sleep before watching for its last byte, and until when at most to
  // watch (a reply that stays short is then the caller's to time out), both
  // from the look.
  Duration RestSleep(int missing) const;
  Duration RestLimit(int missing) const;
  // When the first bytes of a reply came after a pause, `queued` of
  // `wanted`: how long to sleep for the rest. Zero when they came together.
  Duration AfterPause(int wanted, int queued) const;
  Duration Lag() const { return lag_; }

 private:
  static constexpr int kLagRise = 2;
  static constexpr int kLagEase = 8;
  static constexpr int kNearMiss = 8;
  static constexpr int kMostLag = 16;

  Duration byteTime_;
  Duration lag_{};
};

}  // namespace kvx
