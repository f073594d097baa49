#include "transport/Serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/Deadline.h"
#include "platform/IniFile.h"
#include "transport/SerialLine.h"

using Clock = std::chrono::steady_clock;

TSerialException::TSerialException(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

namespace kvx {

QString PortName(int port) { return QStringLiteral("COM%1").arg(port); }

QString PortDevicePath(int port) {
  const IniFile ini(SettingsFilePath());
  const QString mapped = ini.ReadString(QStringLiteral("SerialPorts"), PortName(port), QString());
  if (!mapped.isEmpty()) return mapped;
  if (port >= 1 && port <= 8) return QStringLiteral("/dev/ttyS%1").arg(port - 1);
  if (port >= 9 && port <= 24) return QStringLiteral("/dev/ttyUSB%1").arg(port - 9);
  if (port >= 25 && port <= 32) return QStringLiteral("/dev/ttyACM%1").arg(port - 25);
  return {};
}

}  // namespace kvx

namespace {

// The lock keeps out every other opener that locks, root included; the
// descriptor is non-blocking so that no wait can hang the caller.
int OpenPort(const QString& path) {
  if (path.isEmpty()) return -1;
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool GetLine(int fd, termios2* line) { return ::ioctl(fd, TCGETS2, line) == 0; }

bool SetRawLine(int fd, unsigned rate, unsigned* actual) {
  termios2 line{};
  if (!GetLine(fd, &line)) return false;
  const termios2 wanted = kvx::MakeRawLine(line, rate);
  if (::ioctl(fd, TCSETS2, &wanted) != 0) return false;
  // Drivers drop what they cannot do without saying so; only the read-back tells.
  termios2 got{};
  if (!GetLine(fd, &got) || !kvx::IsRawLine(got, rate)) return false;
  *actual = got.c_ospeed;
  return true;
}

void ModemLines(int fd, int bits, bool on) {
  // Lines that the device does not have (a pseudo-terminal) are no error.
  (void)::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits);
}

}  // namespace

bool PortExists(int port) {
  const int fd = OpenPort(kvx::PortDevicePath(port));
  if (fd < 0) return false;
  termios2 line{};
  const bool isTerminal = GetLine(fd, &line);
  ::close(fd);
  return isTerminal;
}

TSerial::TSerial(int port, int baudRate) {
  handle_ = OpenPort(kvx::PortDevicePath(port));
  if (handle_ < 0 || baudRate <= 0 || !SetRawLine(handle_, static_cast<unsigned>(baudRate), &baudRate_)) {
    Close();
    throw TSerialException(QStringLiteral("Port ") + kvx::PortName(port) +
                           QString::fromUtf8(" není k dispozici"));
  }
  // Keeps out openers that do not lock; root still gets past it.
  exclusive_ = ::ioctl(handle_, TIOCEXCL) == 0;
  // 8N1: ten bit times a byte.
  pace_ = kvx::SerialPace(std::chrono::nanoseconds(10'000'000'000LL / baudRate_));
  SetDTR(false);
  SetRTS(false);
}

TSerial::~TSerial() { Close(); }

void TSerial::Close() {
  if (handle_ < 0) return;
  // The flag belongs to the terminal, not to this descriptor: a terminal
  // that stays in use after us (a pseudo-terminal) would keep it.
  if (exclusive_) (void)::ioctl(handle_, TIOCNXCL);
  ::close(handle_);
  handle_ = -1;
}

bool TSerial::Fill() {
  inNext_ = inEnd_ = 0;
  return Append();
}

bool TSerial::Append() {
  for (;;) {
    const ssize_t n = ::read(handle_, in_.data() + inEnd_, in_.size() - inEnd_);
    if (n > 0) {
      inEnd_ += static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    // A non-blocking terminal reads 0 bytes only once it has hung up.
    if (n == 0 || errno != EAGAIN) hungUp_ = true;
    return false;
  }
}

bool TSerial::Queued(int& count) const {
  count = 0;
  return ::ioctl(handle_, FIONREAD, &count) == 0;
}

bool TSerial::PollUntil(short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{handle_, events, 0};
    const int r = ::poll(&p, 1, kvx::MsUntil(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp_ = true;
    return r > 0 && (p.revents & events);
  }
}

bool TSerial::ReadByte(std::uint8_t& byte) {
  if (Buffered() == 0 && !WaitForInput(kReadTimeoutMs)) return false;
  byte = in_[inNext_++];
  return true;
}

bool TSerial::WriteByte(std::uint8_t byte) { return Write(&byte, 1); }

bool TSerial::Write(const std::uint8_t* bytes, std::size_t count) {
  auto deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
  while (count > 0) {
    const ssize_t n = ::write(handle_, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<std::size_t>(n);
      deadline = Clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      hungUp_ = true;
      return false;
    }
    if (!PollUntil(POLLOUT, deadline)) return false;
  }
  return true;
}

bool TSerial::WaitForInput(int timeoutMs, int wanted) {
  if (Buffered() > 0) return true;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::milliseconds(std::max(timeoutMs, 0));
  wanted = std::min(wanted, kBatch);
  const bool batch = wanted > 1 && baudRate_ > 0 && !hungUp_;
  const auto sleepUntil = [&](Clock::time_point wake) {
    std::this_thread::sleep_until(std::min(wake, deadline));
  };
  int queued = 0;
  if (batch && Queued(queued)) {
    if (queued < wanted) {
      // The bytes still to come cannot arrive sooner than the line brings
      // them, and as late as the last replies came.
      sleepUntil(start + pace_.FirstLook(wanted, queued));
      if (!Queued(queued)) queued = 0;
      if (pace_.Looked(wanted, queued) == kvx::SerialPace::Look::kNearlyComplete && Fill()) {
        // What came is taken, and the last byte is waited for as it arrives.
        const int missing = wanted - queued;
        const auto looked = Clock::now();
        sleepUntil(looked + pace_.RestSleep(missing));
        if (PollUntil(POLLIN, std::min(looked + pace_.RestLimit(missing), deadline))) Append();
        return true;
      }
    }
    // Read only when there is something: a read that comes back empty is a
    // wake-up for nothing.
    if (queued > 0 && Fill()) return true;
  }
  if (!hungUp_ && PollUntil(POLLIN, deadline)) {
    // After a pause the rest follows at the line's pace, unless it came at
    // once (an adapter that hands on what it gathered).
    if (batch && Queued(queued) && queued < wanted)
      sleepUntil(Clock::now() + pace_.AfterPause(wanted, queued));
    if (Fill()) return true;
  }
  // A hung-up or failed line is waited out rather than reported at once, so
  // that callers looping on short waits do not spin.
  std::this_thread::sleep_until(deadline);
  return false;
}

std::uint32_t TSerial::GetInQueueCount() {
  // Asked mostly before a wait, when nothing can have come yet: the count
  // first, so that no read comes back empty. A line that hung up fails the
  // count, and the read then says so.
  int queued = 0;
  if (Buffered() == 0 && (!Queued(queued) || queued > 0)) Fill();
  return static_cast<std::uint32_t>(Buffered());
}

void TSerial::PurgeInput() {
  inNext_ = inEnd_ = 0;
  (void)::ioctl(handle_, TCFLSH, TCIFLUSH);
}

void TSerial::PurgeOutput() { (void)::ioctl(handle_, TCFLSH, TCOFLUSH); }

void TSerial::SetDTR(bool on) { ModemLines(handle_, TIOCM_DTR, on); }

void TSerial::SetRTS(bool on) { ModemLines(handle_, TIOCM_RTS, on); }
