/*
 * Tests TBuffer, a byte buffer of fixed capacity. Write copies only what fits and returns that
 * count, Peek exposes the unsent bytes from the read position, and Remove drops bytes from the
 * front. Emptying the buffer puts both positions back to zero. The size tests check a zero
 * request, growing while keeping data, and shrinking, which never goes below the written bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "transport/SockBuf.h"

namespace {

// An empty buffer gives a null pointer and length 0, which maps to an empty string here.
std::string Unsent(const TBuffer& b) {
  int len = 0;
  const char* p = b.Peek(len);
  return p ? std::string(p, static_cast<size_t>(len)) : std::string();
}

TEST(SockBuf, WritesUpToItsCapacityAndHandsOutTheUnsentBytes) {
  TBuffer b(8);
  EXPECT_EQ(b.Capacity(), 8);
  EXPECT_EQ(b.Write("abcdef", 6), 6);
  // Capacity 8 minus the 6 bytes already written leaves room for 2 of the 5.
  EXPECT_EQ(b.Write("ghijk", 5), 2);
  EXPECT_EQ(b.Write("x", 1), 0);  // full
  EXPECT_EQ(Unsent(b), "abcdefgh");
  EXPECT_EQ(b.Remove(3), 3);
  EXPECT_EQ(Unsent(b), "defgh");
  EXPECT_EQ(b.Remove(100), 5);  // never more than is there
  EXPECT_EQ(b.ReadPos(), 0);    // emptied: filled again from the start
  EXPECT_EQ(b.WritePos(), 0);
  EXPECT_EQ(b.Remove(1), 0);
  int len = -1;
  EXPECT_EQ(b.Peek(len), nullptr);
  EXPECT_EQ(len, 0);
}

TEST(SockBuf, SizeRules) {
  TBuffer zero(0);
  EXPECT_EQ(zero.Capacity(), 1514);
  TBuffer b(4);
  b.Write("ab", 2);
  b.SetBufSize(10);  // keeps what was written
  EXPECT_EQ(b.Capacity(), 10);
  EXPECT_EQ(Unsent(b), "ab");
  b.SetBufSize(1);  // never below the bytes written
  EXPECT_EQ(Unsent(b), "ab");
  EXPECT_GE(b.Capacity(), 2);
}

// The write position stays at 8 of 8, so even after Remove(2) the shrink to 3 keeps the block and
// no byte fits.
TEST(SockBuf, ShrinkingAFullChunkKeepsItsBlock) {
  TBuffer b(8);
  ASSERT_EQ(b.Write("abcdefgh", 8), 8);
  b.Remove(2);
  b.SetBufSize(3);
  EXPECT_EQ(b.Capacity(), 8);
  EXPECT_EQ(Unsent(b), "cdefgh");
  EXPECT_EQ(b.Write("x", 1), 0);
}

}  // namespace
