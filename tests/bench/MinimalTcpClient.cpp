/*
 * Downloads from the receiver over one blocking loopback socket, to measure the plain cost of the
 * exchange. Request frames and their answer lengths are all built before the clock starts. Each is
 * sent in one write, its whole answer is read, and the answer is checked before the next request.
 * Connection adds its reads and byte totals to the shared run, and only the exchange is timed in
 * wall and thread CPU time.
 */
#include "MinimalTcpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <vector>

#include "link/CommandLine.h"

namespace {

double ThreadCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  // RUSAGE_THREAD counts user plus system time of the calling thread alone, in seconds with
  // microsecond parts.
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Request {
  QByteArray written;  // "UUU" and the frame
  int answer = 0;      // the bytes that answer it: echo, data line, '.'
  QByteArray address;  // the data line's first four characters
};

std::vector<Request> Requests(int first, int last) {
  std::vector<Request> requests;
  // Sixteen addresses per request, the last one shorter: first 0, last 25h gives 0-Fh, 10h-1Fh and
  // 20h-25h.
  for (int a = first; a <= last; a += 16) {
    const int end = std::min(a + 15, last);
    const QString line = kvx::ReadRequest(u'9', a, end);
    Request r;
    r.written = "UUU" + (line + kvx::Checksum(line)).toLatin1() + "\r\n";
    // The echo covers everything written, "UUU" included, then the data lines, then 1 for the '.'.
    r.answer = static_cast<int>(r.written.size()) + kvx::DataLinesLength(a, end) + 1;
    // Four uppercase hex digits: 1A0h gives "01A0".
    r.address = QByteArray::number(a, 16).rightJustified(4, '0').toUpper();
    requests.push_back(r);
  }
  return requests;
}

class Connection {
 public:
  explicit Connection(int port, MinimalTcpRun& run) : run_(run) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A stalled simulator must not hang the run.
    timeval limit{3, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // On a failed connect fd_ becomes -1, which Open reports and the destructor skips.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Open() const { return fd_ >= 0; }

  bool Write(const QByteArray& bytes) {
    // MSG_NOSIGNAL turns a closed peer into a failed send instead of SIGPIPE. A short send counts
    // as failure, since nothing retries the rest.
    return ::send(fd_, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) == bytes.size();
  }

  // Exactly `count` bytes into `reply`.
  bool Read(QByteArray& reply, int count) {
    reply.resize(count);
    int got = 0;
    while (got < count) {
      const ssize_t n = ::recv(fd_, reply.data() + got, static_cast<size_t>(count - got), 0);
      if (n < 0 && errno == EINTR) continue;
      // 0 is the peer closing. A negative result after the 3 s SO_RCVTIMEO is the timeout, and
      // both end the read.
      if (n <= 0) return false;
      run_.reads += 1;
      run_.bytesFromRx += static_cast<double>(n);
      got += static_cast<int>(n);
    }
    return true;
  }

 private:
  int fd_ = -1;
  MinimalTcpRun& run_;
};

// The echo and the data line's address and end are as asked for: a wrong
// exchange never passes for a fast one.
bool Answered(const Request& r, const QByteArray& reply) {
  const qsizetype echo = r.written.size();
  // The address sits right after the echo, at offset r.written.size().
  return reply.startsWith(r.written) && reply.mid(echo, 4) == r.address && reply.endsWith("\r\n.");
}

}  // namespace

MinimalTcpRun RunMinimalTcpClient(int port, int first, int last) {
  MinimalTcpRun run;
  const std::vector<Request> requests = Requests(first, last);
  Connection link(port, run);
  // With no connection the run keeps ok false and zero times.
  if (!link.Open()) return run;
  // One buffer is reused for every answer, and Read resizes it to each count.
  QByteArray reply;
  QElapsedTimer wall;
  const double cpu0 = ThreadCpuSeconds();
  wall.start();
  run.ok = true;
  for (const Request& r : requests) {
    if (!link.Write(r.written) || !link.Read(reply, r.answer) || !Answered(r, reply)) {
      // Stops at the first failure. The times below still cover the exchange up to there.
      run.ok = false;
      break;
    }
  }
  run.seconds = wall.nsecsElapsed() / 1e9;
  run.cpu = ThreadCpuSeconds() - cpu0;
  return run;
}
