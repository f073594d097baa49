/*
 * Connects a test to the simulator, either through its pty path or through a loopback TCP port,
 * and moves raw bytes without blocking. Both factories return null on failure. The object owns the
 * descriptor and closes it on destruction. Send retries until every byte is out or the descriptor
 * stays unwritable for a second. Read polls against one deadline. Closed relies on Read seeing the
 * end of the stream.
 */
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

namespace kvx::test {

// The host end of a link to the simulator, moving raw bytes.
class RawLink {
 public:
  static std::unique_ptr<RawLink> Pty(const std::string& path) {
    // Non-blocking mode lets Send and Read wait through poll with their own limits; O_NOCTTY keeps
    // the pty from becoming the controlling terminal.
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    termios t{};
    tcgetattr(fd, &t);
    // Raw mode turns off echo, line editing and CR/LF translation, so bytes pass exactly as sent;
    // the flush drops anything queued before the test.
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    tcflush(fd, TCIOFLUSH);
    return std::unique_ptr<RawLink>(new RawLink(fd, true));
  }

  static std::unique_ptr<RawLink> Tcp(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      if (fd >= 0) close(fd);
      return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<RawLink>(new RawLink(fd, false));
  }

  ~RawLink() { close(fd_); }

  void Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = pty_ ? write(fd_, bytes.data() + done, bytes.size() - done)
                             : send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else {
        // After a failed write it waits up to one second for room; if none comes, Send returns
        // with the rest unsent.
        pollfd p{fd_, POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0) return;
      }
    }
  }

  // Reads until `count` bytes came or `timeoutMs` passed without reaching it.
  std::string Read(std::size_t count, int timeoutMs = 3000) {
    std::string r;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (r.size() < count) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      // Each poll waits only for the time left, so several partial reads share the single
      // deadline.
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[4096];
      // At most the missing count is read, so bytes past count stay queued for the next call.
      const ssize_t n = read(fd_, buf, std::min(sizeof buf, count - r.size()));
      // A zero-byte read means end of stream, which over TCP is the peer closing; Closed() reports
      // it.
      if (n == 0) {
        closed_ = true;
        break;
      }
      if (n > 0) r.append(buf, static_cast<std::size_t>(n));
    }
    return r;
  }

  // Everything that arrives within `ms`.
  std::string ReadFor(int ms) { return Read(static_cast<std::size_t>(-1) / 2, ms); }

  // Over TCP: true once the simulator has closed the connection.
  bool Closed() {
    // It drains up to 1 MiB for half a second; only an end of stream seen in that time sets
    // closed_.
    if (!closed_) Read(1 << 20, 500);
    return closed_;
  }

 private:
  RawLink(int fd, bool pty) : fd_(fd), pty_(pty) {}
  int fd_;
  bool pty_;
  bool closed_ = false;
};

}  // namespace kvx::test
