#include "platform/Isolated.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/Deadline.h"

namespace kvx {

namespace {

constexpr int kTrailerBytes = 8;

// The address space in use, from /proc without allocating: the copy's
// memory limit is counted from it (a sanitizer's reservations included).
rlim_t AddressSpaceInUse() {
  const int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[64];
  const ssize_t n = read(fd, text, sizeof text);
  close(fd);
  rlim_t pages = 0;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i) pages = pages * 10 + (text[i] - '0');
  return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

void Limit(int resource, rlim_t soft, rlim_t hard) {
  const rlimit limit{soft, hard};
  setrlimit(resource, &limit);
}

bool WriteAll(int fd, const char* data, qint64 size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, static_cast<size_t>(size));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= n;
  }
  return true;
}

[[noreturn]] void RunChild(int out, const std::function<QByteArray()>& work, const TIsolationLimits& limits) {
  // A crash ends the copy at once, whatever handlers the process installed.
  for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGXCPU, SIGXFSZ, SIGPIPE}) std::signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null >= 0) {
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
  }
  Limit(RLIMIT_CORE, 0, 0);
  Limit(RLIMIT_FSIZE, 0, 0);
  Limit(RLIMIT_CPU, static_cast<rlim_t>(limits.CpuSeconds), static_cast<rlim_t>(limits.CpuSeconds) + 1);
  if (const rlim_t used = AddressSpaceInUse())
    Limit(RLIMIT_AS, used + static_cast<rlim_t>(limits.ExtraMemoryBytes),
          used + static_cast<rlim_t>(limits.ExtraMemoryBytes));
  // An exception must not leave the copy: it would go on as the caller.
  QByteArray result;
  try {
    result = work();
  } catch (...) {
    _exit(1);
  }
  if (result.size() > limits.MaxResultBytes) _exit(1);
  // The size at the end tells a whole result from work that ended the
  // process early.
  const quint64 size = static_cast<quint64>(result.size());
  for (int i = 0; i < kTrailerBytes; ++i) result.append(static_cast<char>(size >> (8 * i) & 0xFF));
  _exit(WriteAll(out, result.constData(), result.size()) ? 0 : 1);
}

// What the copy writes until it closes the pipe; false when it writes too
// much or takes too long.
bool ReadResult(int in, const TIsolationLimits& limits, QByteArray& result) {
  const auto deadline = std::chrono::steady_clock::now() + limits.Wall;
  char chunk[65536];
  for (;;) {
    pollfd p{in, POLLIN, 0};
    const int ready = poll(&p, 1, MsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = read(in, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (result.size() + n > limits.MaxResultBytes + kTrailerBytes) return false;
    result.append(chunk, n);
  }
}

}  // namespace

std::optional<QByteArray> RunIsolated(const std::function<QByteArray()>& work,
                                      const TIsolationLimits& limits) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  // What the process has buffered would otherwise be written twice if the
  // work ends through exit().
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    RunChild(pipeFds[1], work, limits);
  }
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    return std::nullopt;
  }
  QByteArray result;
  const bool read = ReadResult(pipeFds[0], limits, result);
  close(pipeFds[0]);
  if (!read) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return std::nullopt;
  if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || result.size() < kTrailerBytes)
    return std::nullopt;
  quint64 size = 0;
  for (int i = kTrailerBytes - 1; i >= 0; --i)
    size = size << 8 | static_cast<uchar>(result[result.size() - kTrailerBytes + i]);
  result.chop(kTrailerBytes);
  if (size != static_cast<quint64>(result.size())) return std::nullopt;
  return result;
}

}  // namespace kvx
