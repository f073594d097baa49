#pragma once

#include <QByteArray>
#include <cstdint>

namespace kvx {

// One reply of the receiver as its bytes come, without a clock or a link:
// the bytes before its ':' are not part of it, a sender that drops 'U' and
// 'R' (wake-ups, reception notices) drops them after the ':' too, and one
// reply takes kMostBytes bytes at most, however the peer goes on. Whatever
// ends the wait for more, the result code of the attempt is Result().
class TReplyScan {
 public:
  // Those dropped before the ':' included: the receiver's longest reply
  // (the echo and status of a whole write record) many times over.
  static constexpr int kMostBytes = 4096;

  // `count`: the characters of the reply, its ':' included.
  TReplyScan(qsizetype count, bool drop) : count_(count), drop_(drop) {}

  // Takes the next byte; false once the reply wants no more: complete, or
  // at its bound.
  bool Take(std::uint8_t byte) { return Take(&byte, 1); }
  // Takes the next `count` bytes in order, as many as it wants of them at
  // most; false once it wants no more.
  bool Take(const std::uint8_t* bytes, qsizetype count);
  // The characters still owed, as far as they are known.
  int Owed() const { return static_cast<int>(count_ - kept_); }
  // The most bytes it can be given at once without any that come after
  // the reply: what is still owed, within the bound; 0 once it wants no
  // more. Each byte so given is taken.
  int Wants() const;
  // 0: complete; 1: no ':' came; 2: the reply stopped short of `count`.
  int Result() const {
    if (kept_ == 0) return 1;
    return kept_ >= count_ ? 0 : 2;
  }
  // From the ':' on, what was kept.
  QByteArray Reply() const { return kept_ == reply_.size() ? reply_ : reply_.first(kept_); }

 private:
  bool WantsMore() const { return Result() != 0 && taken_ < kMostBytes; }

  qsizetype count_;
  bool drop_;
  int taken_ = 0;
  // Room for the whole reply from its ':' on, made at the ':', and how
  // much of it is kept: a byte is written in place, never appended.
  QByteArray reply_;
  qsizetype kept_ = 0;
};

}  // namespace kvx
