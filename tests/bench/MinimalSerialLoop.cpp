#include "MinimalSerialLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "link/CommandLine.h"

namespace {

constexpr int kTimeoutMs = 1100;

double ThreadCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

speed_t Speed(int baud) { return baud == 115200 ? B115200 : baud == 57600 ? B57600 : B19200; }

QByteArray ReadFrame(int first, int last) {
  const QString line = kvx::ReadRequest(u'9', first, last);
  return (line + kvx::Checksum(line)).toLatin1() + "\r\n";
}

class Line {
 public:
  Line(int fd, int baud, MinimalLoopRun& run) : fd_(fd), byteTime_(10'000'000'000LL / baud), run_(run) {}

  bool Write(const QByteArray& bytes) {
    return ::write(fd_, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
  }

  // Takes the next byte of `due` still to come, waiting for the line when
  // none is left.
  bool Next(char& byte, int due = 1) {
    if (next_ == end_ && !Fill(due)) return false;
    byte = buffer_[next_++];
    return true;
  }

  // Skips `count` bytes.
  bool Skip(int count) {
    while (count > 0) {
      if (next_ == end_ && !Fill(count)) return false;
      const int n = std::min(count, end_ - next_);
      next_ += n;
      count -= n;
    }
    return true;
  }

 private:
  // First sleeps the time the line takes to bring the bytes due (at most
  // half the terminal's buffer), then reads what has come once there is any.
  bool Fill(int due) {
    if (due > 1) std::this_thread::sleep_for(std::min(due, kBatch) * byteTime_);
    pollfd p{fd_, POLLIN, 0};
    int r = 0;
    while ((r = ::poll(&p, 1, kTimeoutMs)) < 0 && errno == EINTR) {
    }
    if (r <= 0) return false;
    const ssize_t n = ::read(fd_, buffer_, sizeof buffer_);
    run_.reads += 1;
    if (n <= 0) return false;
    run_.bytesFromRx += static_cast<double>(n);
    next_ = 0;
    end_ = static_cast<int>(n);
    return true;
  }

  static constexpr int kBatch = 2048;
  int fd_;
  std::chrono::nanoseconds byteTime_;
  MinimalLoopRun& run_;
  char buffer_[4096];
  int next_ = 0;
  int end_ = 0;
};

// Waits for the echo of ':' and skips the rest of the frame's echo and `then` bytes.
bool Reply(Line& line, const QByteArray& frame, int then) {
  char b = 0;
  do {
    if (!line.Next(b, static_cast<int>(frame.size()) + then)) return false;
  } while (b != ':');
  return line.Skip(static_cast<int>(frame.size()) - 1 + then);
}

// The requests and the bytes of data lines and '.' that answer each, made
// before the clock starts.
struct Request {
  QByteArray frame;
  int then = 0;
};

std::vector<Request> Requests(int first, int last, bool dump) {
  std::vector<Request> requests;
  const int step = dump ? last - first + 1 : 16;
  for (int a = first; a <= last; a += step) {
    const int end = std::min(a + step - 1, last);
    requests.push_back({ReadFrame(a, end), kvx::DataLinesLength(a, end) + 1});
  }
  return requests;
}

bool Normal(Line& line, const std::vector<Request>& requests) {
  for (const Request& r : requests) {
    char b = 0;
    if (!line.Write("U") || !line.Next(b) || b != 'U') return false;
    if (!line.Write(r.frame) || !Reply(line, r.frame, r.then)) return false;
  }
  return true;
}

bool Dump(Line& line, const Request& r) {
  const QByteArray written = "UUU" + r.frame;
  for (int pass = 0; pass < 2; ++pass)
    if (!line.Write(written) || !Reply(line, r.frame, r.then)) return false;
  return true;
}

}  // namespace

MinimalLoopRun RunMinimalSerialLoop(const QString& device, int baud, int first, int last, bool dump) {
  MinimalLoopRun run;
  const int fd = ::open(device.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return run;
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    cfsetspeed(&t, Speed(baud));
    tcsetattr(fd, TCSANOW, &t);
  }
  tcflush(fd, TCIOFLUSH);
  Line line(fd, baud, run);
  const std::vector<Request> requests = Requests(first, last, dump);
  QElapsedTimer wall;
  const double cpu0 = ThreadCpuSeconds();
  wall.start();
  run.ok = dump ? Dump(line, requests.front()) : Normal(line, requests);
  run.seconds = wall.nsecsElapsed() / 1e9;
  run.cpu = ThreadCpuSeconds() - cpu0;
  ::close(fd);
  return run;
}
