#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

#include "transport/SerialPace.h"

using kvx::SerialPace;

namespace {

// Times in byte times; a byte time of 1000 ns keeps them exact.
constexpr SerialPace::Duration kByte{1000};

double InBytes(SerialPace::Duration d) { return static_cast<double>(d.count()) / kByte.count(); }

// A reply as the line brings it: when each of its bytes arrives, in byte
// times after the question, in order.
using Arrivals = std::vector<double>;

// How one wait for a whole reply went.
struct Wait {
  // When it handed on what it took, and how much.
  double returnedAt = 0;
  int taken = 0;
  // The times it was woken: from a sleep, or by a byte arriving.
  int wakes = 0;
};

// One wait for the whole of `reply`, begun as the question went out, as the
// port makes it on the pace's word: sleep to the first look, then either take
// the reply, or take a nearly complete one and watch for its last byte until
// the limit, or watch for the first byte after a pause and sleep for the rest.
Wait Follow(SerialPace& pace, const Arrivals& reply) {
  const int wanted = static_cast<int>(reply.size());
  const auto in = [&](double t) {
    return static_cast<int>(std::count_if(reply.begin(), reply.end(), [t](double a) { return a <= t; }));
  };
  const double look = InBytes(pace.FirstLook(wanted, 0));
  const int queued = in(look);
  switch (pace.Looked(wanted, queued)) {
    case SerialPace::Look::kComplete: return {look, queued, 1};
    case SerialPace::Look::kNearlyComplete: {
      const int missing = wanted - queued;
      const double slept = look + InBytes(pace.RestSleep(missing));
      const int wakes = slept > look ? 2 : 1;
      if (in(slept) > queued) return {slept, in(slept), wakes};
      const double limit = look + InBytes(pace.RestLimit(missing));
      const auto next = std::find_if(reply.begin(), reply.end(), [slept](double a) { return a > slept; });
      if (*next > limit) return {limit, queued, wakes + 1};
      return {*next, in(*next), wakes + 1};
    }
    case SerialPace::Look::kShort: break;
  }
  if (queued > 0) return {look, queued, 1};
  const double first = reply.front();
  const double rest = first + InBytes(pace.AfterPause(wanted, in(first)));
  return {rest, in(rest), rest > first ? 3 : 2};
}

// `count` bytes, the first at `first` byte times, then one every `every`.
Arrivals Paced(int count, double first, double every) {
  Arrivals a;
  for (int i = 0; i < count; ++i) a.push_back(first + i * every);
  return a;
}

// `early` bytes together at `earlyAt`, the rest together at `restAt`.
Arrivals InTwo(int count, int early, double earlyAt, double restAt) {
  Arrivals a(static_cast<std::size_t>(early), earlyAt);
  a.resize(static_cast<std::size_t>(count), restAt);
  return a;
}

struct ReplyCase {
  const char* name;
  // The replies in turn on one line; the last is the one judged.
  std::vector<Arrivals> replies;
  // The last one must be taken whole in one wait, at most this long after
  // its last byte, with at most this many wakes.
  double lateAtMost;
  int wakesAtMost;
};

// Each reply in one wait, handed on as soon as it is complete: a line late
// by a byte or two does not end the wait a few bytes short, a reply that
// came whole after a pause is not slept for a second time, and the lag
// learned from short replies is added to a long one, not grown with its
// length (which would wait 23 byte times too long for the last here).
TEST(SerialPace, EachReplyIsTakenWholeInOneWaitAsSoonAsItIsComplete) {
  const Arrivals lateShort = Paced(8, 2.5, 1);
  std::vector<Arrivals> learnThenLong(6, lateShort);
  learnThenLong.push_back(Paced(128, 2.5, 1));
  const ReplyCase cases[] = {
      {"on time", {Paced(8, 2, 1)}, 0, 1},
      {"a little late", {InTwo(8, 7, 3, 9.5)}, 0, 2},
      {"whole after a pause", {InTwo(16, 0, 0, 22)}, 0, 2},
      {"at the line's pace after a pause", {Paced(16, 20, 1)}, 0, 3},
      {"a long reply after short late ones", learnThenLong, 1, 1},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    SerialPace pace(kByte);
    Wait w;
    for (const Arrivals& reply : c.replies) {
      w = Follow(pace, reply);
      ASSERT_EQ(w.taken, static_cast<int>(reply.size()));
      EXPECT_GE(w.returnedAt, reply.back());
    }
    EXPECT_LE(w.returnedAt, c.replies.back().back() + c.lateAtMost);
    EXPECT_LE(w.wakes, c.wakesAtMost);
  }
}

// A line slower than its rate (a byte every 1.2 byte times): the first
// replies teach the lag, and after them at most one reply in four needs a
// second wake for its last byte; each is taken whole in one wait, less than
// a byte time after its last byte.
TEST(SerialPace, ALineSlowerThanItsRateIsLearnedSoThatMostRepliesNeedOneWake) {
  SerialPace pace(kByte);
  const Arrivals reply = Paced(8, 1.2, 1.2);
  int secondWakes = 0;
  for (int r = 0; r < 14; ++r) {
    SCOPED_TRACE(r);
    const Wait w = Follow(pace, reply);
    ASSERT_EQ(w.taken, 8);
    EXPECT_LT(w.returnedAt - reply.back(), 1);
    if (r >= 2 && w.wakes > 1) ++secondWakes;
  }
  EXPECT_LE(secondWakes * 4, 12);
}

// Once the line is on time again the lag goes, and a line stuck far behind
// is waited for 16 byte times late at most.
TEST(SerialPace, TheLagComesDownWhenRepliesAreOnTimeAndStaysBounded) {
  SerialPace pace(kByte);
  for (int r = 0; r < 100; ++r) Follow(pace, InTwo(64, 63, 3, 1000));
  EXPECT_EQ(pace.Lag(), 16 * kByte);
  for (int r = 0; r < 16 * 8; ++r) Follow(pace, Paced(64, 2, 1));
  EXPECT_EQ(pace.Lag(), SerialPace::Duration::zero());
}

// A reply far from complete at the look (a receiver that paused mid-way)
// teaches nothing, and what came is taken at once.
TEST(SerialPace, AReplyFarFromCompleteIsTakenAsItIsAndTeachesNothing) {
  SerialPace pace(kByte);
  const Wait w = Follow(pace, InTwo(16, 4, 3, 60));
  EXPECT_EQ(w.taken, 4);
  EXPECT_EQ(w.returnedAt, 17);
  EXPECT_EQ(pace.Lag(), SerialPace::Duration::zero());
  EXPECT_EQ(pace.FirstLook(16, 16), SerialPace::Duration::zero());
  EXPECT_EQ(pace.AfterPause(16, 16), SerialPace::Duration::zero());
}

}  // namespace
