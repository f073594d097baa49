/*
 * Tests the serial port class TSerial against a pseudo-terminal whose terminal side is mapped to a
 * port number in a temporary configuration, so the port opens it by number while the test plays
 * the device on the other side. The cases cover raw passage of every byte value both ways, queue
 * counting and purging, read and wait time-outs, waits for several bytes, a reply whose last byte
 * comes late, hang-up, exclusive holding, error text and rates. The line-setting check `IsRawLine`
 * is tested on its own with one changed field per case, and so is the mapping from port numbers to
 * device paths through the settings file and the default table.
 */
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/IniFile.h"
#include "support/TempConfig.h"
#include "transport/Serial.h"
#include "transport/SerialLine.h"

using namespace kvx;
using kvx::test::TempConfig;

namespace {

// A pseudo-terminal pair: the port opens the terminal side, the test plays
// the receiver on the other.
class PtyPair {
 public:
  PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    // The terminal side can be opened only after `grantpt` and `unlockpt` succeed; on any failure
    // the constructor returns with `terminal_` empty, which `SetUp` asserts against.
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) == 0) terminal_ = QString::fromLocal8Bit(name);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  // `master_` is -1 after `Hangup`, so the descriptor is never closed twice.
  ~PtyPair() {
    if (master_ >= 0) ::close(master_);
  }
  const QString& Terminal() const { return terminal_; }
  // As when a USB adapter is pulled out.
  void Hangup() {
    ::close(master_);
    // Closing the master side is what the terminal side sees as a hang-up; the -1 also makes later
    // `Send` and `Receive` calls fail rather than use a reused descriptor.
    master_ = -1;
  }

  void Send(const QByteArray& bytes) {
    // The whole buffer must go out in one `write`; on a short write the assertion fails and
    // returns from `Send` only, not from the test.
    ASSERT_EQ(::write(master_, bytes.constData(), bytes.size()), bytes.size());
  }
  // Everything that arrives until `count` bytes came or `ms` passed.
  QByteArray Receive(qsizetype count, int ms) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    // Polling 10 ms at a time lets the elapsed time be checked often, so `Receive(1, 200)` returns
    // empty after about 200 ms when nothing arrives; the tests use this to show that nothing was
    // echoed or added.
    while (got.size() < count && t.elapsed() < ms) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      char buf[512];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) got.append(buf, n);
    }
    return got;
  }

 private:
  int master_ = -1;
  QString terminal_;
};

// The 256 values 0 to 255 in order, so any byte that is changed, dropped or added shows up in the
// hex comparison.
QByteArray AllByteValues() {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  return all;
}

constexpr int kPort = 5;

class SerialTest : public ::testing::Test {
 protected:
  // Each test gets its own pseudo-terminal and maps `kPort` to it, so a port opened by number
  // reaches this pair.
  void SetUp() override {
    ASSERT_FALSE(pty_.Terminal().isEmpty());
    config_.MapPort(kPort, pty_.Terminal());
  }
  TempConfig config_;
  PtyPair pty_;
};

enum class Direction { ToPort, FromPort };

void PrintTo(Direction d, std::ostream* os) {
  *os << (d == Direction::ToPort ? "to the port" : "from the port");
}

class SerialBytesTest : public SerialTest, public ::testing::WithParamInterface<Direction> {};

// Any line setting that is not raw (echo, CR/LF translation, XON/XOFF,
// signal or editing characters, 7 bits) changes, adds or drops some value.
TEST_P(SerialBytesTest, EveryByteValuePassesUnchanged) {
  // At 9600 a byte takes about 1 ms, so all 256 bytes fit easily within the read time-out and the
  // 2 s receive.
  TSerial port(kPort, 9600);
  const QByteArray all = AllByteValues();
  if (GetParam() == Direction::ToPort) {
    pty_.Send(all);
    QByteArray got;
    std::uint8_t b = 0;
    while (got.size() < all.size() && port.ReadByte(b)) got.append(static_cast<char>(b));
    EXPECT_EQ(got.toHex(), all.toHex());
    EXPECT_EQ(port.GetInQueueCount(), 0u);
    EXPECT_EQ(pty_.Receive(1, 200).toHex(), "") << "echoed back";
  } else {
    for (char c : all) ASSERT_TRUE(port.WriteByte(static_cast<std::uint8_t>(c)));
    EXPECT_EQ(pty_.Receive(all.size(), 2000).toHex(), all.toHex());
    EXPECT_EQ(pty_.Receive(1, 200).toHex(), "") << "bytes added";
    EXPECT_EQ(port.GetInQueueCount(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(BothWays, SerialBytesTest, ::testing::Values(Direction::ToPort, Direction::FromPort),
                         [](const auto& info) {
                           return std::string(info.param == Direction::ToPort ? "ToPort" : "FromPort");
                         });

// `WaitForInput` returns once anything has arrived, which may be fewer than the 5 bytes sent, so
// the count is polled for up to 2 s before it is checked.
TEST_F(SerialTest, QueueCountsWaitingBytesAndPurgeEmptiesIt) {
  TSerial port(kPort, 9600);
  EXPECT_EQ(port.GetInQueueCount(), 0u);
  pty_.Send("\x01\x02\x03\x04\x05");
  ASSERT_TRUE(port.WaitForInput(2000));
  QElapsedTimer t;
  t.start();
  while (port.GetInQueueCount() < 5 && t.elapsed() < 2000)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(port.GetInQueueCount(), 5u);
  port.PurgeInput();
  EXPECT_EQ(port.GetInQueueCount(), 0u);
  // After the purge the queue is empty and no byte is left to wake a wait; the byte that follows
  // shows the port still reads.
  EXPECT_FALSE(port.WaitForInput(50));
  pty_.Send("\x06");
  std::uint8_t b = 0;
  ASSERT_TRUE(port.ReadByte(b));
  EXPECT_EQ(b, 6);
  port.PurgeOutput();
}

TEST_F(SerialTest, ReadingWithNothingWaitingTimesOut) {
  TSerial port(kPort, 9600);
  std::uint8_t b = 0;
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(port.ReadByte(b));
  // `ReadByte` blocks for the whole read time-out when nothing comes; 50 ms below and 2 s above
  // allow for timer and scheduling slack.
  EXPECT_GE(t.elapsed(), TSerial::kReadTimeoutMs - 50);
  EXPECT_LT(t.elapsed(), TSerial::kReadTimeoutMs + 2000);

  t.restart();
  EXPECT_FALSE(port.WaitForInput(200));
  EXPECT_GE(t.elapsed(), 190);
}

TEST_F(SerialTest, WaitForInputWakesWhenAByteArrives) {
  TSerial port(kPort, 9600);
  // The 100 ms delay makes the wait actually block before the byte arrives, so it must be woken by
  // the byte and not by its time-out.
  std::thread sender([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pty_.Send("R");
  });
  QElapsedTimer t;
  t.start();
  const bool woke = port.WaitForInput(5000);
  const qint64 waited = t.elapsed();
  sender.join();
  EXPECT_TRUE(woke);
  EXPECT_LT(waited, 4000);
  EXPECT_EQ(port.GetInQueueCount(), 1u);
}

TEST_F(SerialTest, AWaitForSeveralBytesTakesThemInOneReadWithinItsTimeOut) {
  // 33 ms a byte: the line times stand well above the test machine's delays.
  TSerial port(kPort, 300);
  std::thread sender([this] {
    pty_.Send("a");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    pty_.Send("bcdefgh");
  });
  // With a count of 8 the wait returns only with all eight bytes queued, although they were sent
  // in two pieces 5 ms apart.
  ASSERT_TRUE(port.WaitForInput(2000, 8));
  sender.join();
  EXPECT_EQ(port.GetInQueueCount(), 8u);
  QByteArray got;
  std::uint8_t b = 0;
  while (got.size() < 8 && port.ReadByte(b)) got.append(static_cast<char>(b));
  EXPECT_EQ(got, "abcdefgh");

  // The rest of 64 bytes would take 2.1 s: the time-out ends the wait first.
  pty_.Send("x");
  QElapsedTimer t;
  t.start();
  // Only one of the 64 bytes asked for is there; the wait still reports input and returns long
  // before the 2.1 s the rest would need.
  EXPECT_TRUE(port.WaitForInput(100, 64));
  EXPECT_LT(t.elapsed(), 1500);
  // What was taken from the line is purged with it.
  pty_.Send("yz");
  port.PurgeInput();
  EXPECT_EQ(port.GetInQueueCount(), 0u);
}

// A reply whose last byte comes a little late, after the port has looked at
// what came (the wait that watches for that byte): all of it is taken, in
// order. Whether it takes one wait depends on when the threads are woken;
// SerialPace decides that without a clock and SerialPaceTest checks it
// ("a little late").
TEST_F(SerialTest, AReplyALittleLateIsTakenWholeAndInOrder) {
  using Clock = std::chrono::steady_clock;
  // At 50 baud a byte takes 200 ms (10 bits), so the receiver sends seven bytes at once and the
  // eighth 9.5 byte times after the question came, as in the "a little late" case of the pace
  // tests.
  TSerial port(kPort, 50);
  const auto byte = std::chrono::milliseconds(200);
  std::thread receiver([&] {
    if (pty_.Receive(1, 3000).isEmpty()) return;
    const auto asked = Clock::now();
    pty_.Send("abcdefg");
    std::this_thread::sleep_until(asked + 9 * byte + byte / 2);
    pty_.Send("h");
  });
  const std::uint8_t ask = '?';
  ASSERT_TRUE(port.Write(&ask, 1));
  // Each wait asks only for the bytes still missing; ten waits bound the loop when the reply never
  // completes.
  for (int waits = 0; waits < 10 && port.GetInQueueCount() < 8; ++waits)
    port.WaitForInput(5000, 8 - static_cast<int>(port.GetInQueueCount()));
  receiver.join();
  QByteArray got;
  std::uint8_t b = 0;
  while (port.GetInQueueCount() > 0 && port.ReadByte(b)) got.append(static_cast<char>(b));
  EXPECT_EQ(got, "abcdefgh");
}

TEST_F(SerialTest, AHungUpLineFailsWithoutHangingAndSaysSo) {
  using Step = std::function<void(TSerial&)>;
  // Each step is a different first call after the hang-up, to check that read, write and wait each
  // notice it.
  const std::pair<const char*, Step> firstNotices[] = {
      {"read", [](TSerial& port) { EXPECT_EQ(port.GetInQueueCount(), 0u); }},
      {"write", [](TSerial& port) { EXPECT_FALSE(port.WriteByte(0x55)); }},
      {"wait", [](TSerial& port) { EXPECT_FALSE(port.WaitForInput(100)); }},
  };
  for (const auto& [name, notice] : firstNotices) {
    SCOPED_TRACE(name);
    PtyPair pty;
    // A fresh pair for each step, because the fixture's pair cannot be hung up more than once.
    config_.MapPort(kPort, pty.Terminal());
    TSerial port(kPort, 9600);
    EXPECT_FALSE(port.WaitForInput(10));
    EXPECT_FALSE(port.HungUp());
    pty.Hangup();
    QElapsedTimer t;
    t.start();
    notice(port);
    EXPECT_TRUE(port.HungUp());
    std::uint8_t b = 0;
    EXPECT_FALSE(port.ReadByte(b));
    EXPECT_FALSE(port.WriteByte(0x55));
    EXPECT_FALSE(port.WaitForInput(100));
    EXPECT_EQ(port.GetInQueueCount(), 0u);
    EXPECT_TRUE(port.HungUp());
    // Once the hang-up is seen, every later call fails at once, so the total stays within one read
    // and one write time-out plus slack.
    EXPECT_LT(t.elapsed(), TSerial::kReadTimeoutMs + TSerial::kWriteTimeoutMs + 2000);
  }
}

// While a port is held open it is not listed and cannot be opened a second time; once it is
// closed, both work again.
TEST_F(SerialTest, APortHeldIsNotListed) {
  EXPECT_TRUE(PortExists(kPort));
  {
    TSerial port(kPort, 9600);
    EXPECT_FALSE(PortExists(kPort));
    EXPECT_THROW(TSerial(kPort, 9600), TSerialException);
  }
  EXPECT_TRUE(PortExists(kPort));
  TSerial again(kPort, 9600);
}

TEST_F(SerialTest, AMissingDeviceRaisesItsText) {
  config_.MapPort(7, config_.Path("no-such-device"));
  EXPECT_FALSE(PortExists(7));
  try {
    TSerial port(7, 9600);
    FAIL() << "opened a missing device";
  } catch (const TSerialException& e) {
    // The message names the port by its COM number, not by the device path it maps to.
    EXPECT_EQ(e.Message(), QString::fromUtf8("Port COM7 není k dispozici"));
  }
}

TEST_F(SerialTest, AnyRateReadsBack) {
  // Rates outside the usual series (28800, 31250, 250000) must read back exactly as asked.
  for (int rate : {1200, 9600, 28800, 31250, 115200, 250000}) {
    SCOPED_TRACE(rate);
    TSerial port(kPort, rate);
    EXPECT_EQ(port.BaudRate(), static_cast<unsigned>(rate));
  }
}

// A device that cannot take the line settings must not be reported open.
TEST_F(SerialTest, ADeviceThatRefusesTheSettingsIsClosedAndRaises) {
  const QString plain = config_.Path("not-a-terminal");
  {
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  config_.MapPort(6, plain);
  EXPECT_FALSE(PortExists(6));
  EXPECT_THROW(TSerial(6, 9600), TSerialException);
  // A successful exclusive `flock` on the file is taken to show that the failed open did not leave
  // it open and locked.
  const int fd = ::open(QFile::encodeName(plain).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << "left open";
  ::close(fd);

  // Zero and negative rates raise, and the port is still listed afterwards, so the failed open did
  // not keep it held.
  for (int rate : {0, -9600}) {
    SCOPED_TRACE(rate);
    EXPECT_THROW(TSerial(kPort, rate), TSerialException);
    EXPECT_TRUE(PortExists(kPort));
  }
}

TEST(SerialLine, OnlyARawLineAtTheRateIsAccepted) {
  const termios2 cooked{};
  const termios2 raw = MakeRawLine(cooked, 28800);
  EXPECT_TRUE(IsRawLine(raw, 28800));
  struct Case {
    const char* name;
    void (*change)(termios2&);
    bool accepted;
  };
  // Every rejected case adds one setting that changes or drops bytes or changes the rate; the
  // accepted ones keep a rate within the driver's rounding (28500 for 28800), an input rate of 0
  // meaning the output rate, and hang-up on close.
  const Case cases[] = {
      {"echo", [](termios2& t) { t.c_lflag |= ECHO; }, false},
      {"line editing", [](termios2& t) { t.c_lflag |= ICANON; }, false},
      {"signal characters", [](termios2& t) { t.c_lflag |= ISIG; }, false},
      {"CR to LF", [](termios2& t) { t.c_iflag |= ICRNL; }, false},
      {"CR dropped", [](termios2& t) { t.c_iflag |= IGNCR; }, false},
      {"XON/XOFF out", [](termios2& t) { t.c_iflag |= IXON; }, false},
      {"XON/XOFF in", [](termios2& t) { t.c_iflag |= IXOFF; }, false},
      {"8th bit stripped", [](termios2& t) { t.c_iflag |= ISTRIP; }, false},
      {"output processing", [](termios2& t) { t.c_oflag |= OPOST | ONLCR; }, false},
      {"7 bits", [](termios2& t) { t.c_cflag = (t.c_cflag & ~CSIZE) | CS7; }, false},
      {"parity", [](termios2& t) { t.c_cflag |= PARENB; }, false},
      {"2 stop bits", [](termios2& t) { t.c_cflag |= CSTOPB; }, false},
      {"hardware flow control", [](termios2& t) { t.c_cflag |= CRTSCTS; }, false},
      {"receiver off", [](termios2& t) { t.c_cflag &= ~CREAD; }, false},
      {"rate fell back", [](termios2& t) { t.c_ospeed = t.c_ispeed = 9600; }, false},
      {"input rate differs", [](termios2& t) { t.c_ispeed = 19200; }, false},
      {"rate rounded by the driver", [](termios2& t) { t.c_ospeed = t.c_ispeed = 28500; }, true},
      {"input rate follows output", [](termios2& t) { t.c_ispeed = 0; }, true},
      {"hang-up on close kept", [](termios2& t) { t.c_cflag |= HUPCL; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    termios2 t = raw;
    c.change(t);
    EXPECT_EQ(IsRawLine(t, 28800), c.accepted);
  }
  // A rate of 0 never makes a raw line, even from `MakeRawLine`.
  EXPECT_FALSE(IsRawLine(MakeRawLine(cooked, 0), 0));
}

TEST(SerialPorts, NumbersMapThroughTheSettingsThenTheDefaultTable) {
  TempConfig config;
  struct Case {
    int port;
    const char* device;
  };
  // Ports 1 to 8 map to ttyS0 to ttyS7, 9 to 24 to ttyUSB0 to ttyUSB15, and 25 to 32 to ttyACM0 to
  // ttyACM7; numbers outside 1 to 32 have no default.
  const Case defaults[] = {
      {1, "/dev/ttyS0"},
      {8, "/dev/ttyS7"},
      {9, "/dev/ttyUSB0"},
      {24, "/dev/ttyUSB15"},
      {25, "/dev/ttyACM0"},
      {32, "/dev/ttyACM7"},
      {0, ""},
      {33, ""},
      {-1, ""},
  };
  for (const Case& c : defaults) {
    SCOPED_TRACE(c.port);
    EXPECT_EQ(PortDevicePath(c.port), c.device);
  }
  {
    // The section and keys are written in different letter cases, and both `com5` and `COM9` are
    // expected to be found in lookups.
    IniFile ini(SettingsFilePath());
    ini.WriteString("Setup", "ComNumber", "5");
    ini.WriteString("serialports", "com5", "/dev/serial/by-id/usb-FTDI_X-if00-port0");
    ini.WriteString("SerialPorts", "COM9", "");
  }
  {
    // Typed into the file by hand, in quotes.
    QFile file(SettingsFilePath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // Appended after the last section, with quotes and a CR LF ending; the lookup must strip both.
    file.write("COM40=\"/dev/ttyUSB7\"\r\n");
  }
  const Case mapped[] = {
      {5, "/dev/serial/by-id/usb-FTDI_X-if00-port0"},
      {40, "/dev/ttyUSB7"},
      {9, "/dev/ttyUSB0"},  // an empty entry leaves the default
      {6, "/dev/ttyS5"},
  };
  for (const Case& c : mapped) {
    SCOPED_TRACE(c.port);
    EXPECT_EQ(PortDevicePath(c.port), c.device);
  }
}

}  // namespace
