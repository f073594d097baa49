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
  bool Take(std::uint8_t byte);
  // The characters still owed, as far as they are known.
  int Owed() const { return static_cast<int>(count_ - (reply_.isEmpty() ? 0 : reply_.size())); }
  // 0: complete; 1: no ':' came; 2: the reply stopped short of `count`.
  int Result() const;
  // From the ':' on, what was kept.
  const QByteArray& Reply() const { return reply_; }

 private:
  qsizetype count_;
  bool drop_;
  int taken_ = 0;
  QByteArray reply_;
};

}  // namespace kvx
