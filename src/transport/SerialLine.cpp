#include "transport/SerialLine.h"

namespace kvx {

namespace {

bool RateClose(unsigned wanted, unsigned actual) {
  const unsigned long long diff = wanted > actual ? wanted - actual : actual - wanted;
  return diff * 50 <= wanted;
}

}  // namespace

termios2 MakeRawLine(const termios2& current, unsigned rate) {
  termios2 t = current;
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag = (current.c_cflag & HUPCL) | CS8 | CREAD | CLOCAL | BOTHER;
  t.c_ispeed = rate;
  t.c_ospeed = rate;
  // With O_NONBLOCK a read then gives what is there, or EAGAIN, and 0 only
  // when the line hung up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return t;
}

bool IsRawLine(const termios2& line, unsigned rate) {
  constexpr tcflag_t kInput =
      IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IXON | IXANY | IXOFF;
  constexpr tcflag_t kLocal = ISIG | ICANON | XCASE | ECHO | ECHONL | IEXTEN;
  if (line.c_iflag & kInput) return false;
  if (line.c_oflag & OPOST) return false;
  if (line.c_lflag & kLocal) return false;
  if ((line.c_cflag & CSIZE) != CS8) return false;
  if (line.c_cflag & (PARENB | CSTOPB | CRTSCTS)) return false;
  if ((line.c_cflag & (CREAD | CLOCAL)) != (CREAD | CLOCAL)) return false;
  if (rate == 0 || !RateClose(rate, line.c_ospeed)) return false;
  // An input speed of 0 follows the output speed.
  return line.c_ispeed == 0 || RateClose(rate, line.c_ispeed);
}

}  // namespace kvx
