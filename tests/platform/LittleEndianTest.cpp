#include <gtest/gtest.h>

#include "platform/LittleEndian.h"

using kvx::LittleEndianAt;

// The header fields of bitmaps, icons and metafiles: the low byte first, and
// the signed ones negative when the top bit of their last byte is set.
TEST(LittleEndian, ReadsTheLowByteFirstAtAnyOffset) {
  const QByteArray data = QByteArray::fromHex("7f0102fffe80ff");
  struct Case {
    qsizetype at;
    quint16 u16;
    qint16 s16;
    quint32 u32;
    qint32 s32;
  };
  const Case cases[] = {
      {0, 0x017F, 383, 0xFF02017Fu, -16645761},
      {1, 0x0201, 513, 0xFEFF0201u, -16842239},
      {3, 0xFEFF, -257, 0xFF80FEFFu, -8323329},  // the last four bytes
      {2, 0xFF02, -254, 0x80FEFF02u, -2130772222},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(LittleEndianAt<quint16>(data, c.at), c.u16);
    EXPECT_EQ(LittleEndianAt<qint16>(data, c.at), c.s16);
    EXPECT_EQ(LittleEndianAt<quint32>(data, c.at), c.u32);
    EXPECT_EQ(LittleEndianAt<qint32>(data, c.at), c.s32);
  }
}
