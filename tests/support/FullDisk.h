#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <csignal>
#include <functional>
#include <optional>

namespace kvx::test {

// Runs `body` in a child process once `setup` has set it up, and hands back what `body` returns; nothing
// when the set-up failed or the child did not end normally. The child shares the files of this process.
inline std::optional<QByteArray> RunInChild(const std::function<bool()>& setup,
                                            const std::function<QByteArray()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::close(fds[0]);
    if (!setup()) ::_exit(2);
    const QByteArray out = body();
    qsizetype done = 0;
    while (done < out.size()) {
      const ssize_t n = ::write(fds[1], out.constData() + done, static_cast<size_t>(out.size() - done));
      if (n <= 0) ::_exit(3);
      done += n;
    }
    // No exit handlers: the child must not tear down what the parent owns.
    ::_exit(0);
  }
  ::close(fds[1]);
  QByteArray out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) out.append(buffer, n);
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// Runs `body` in a child process on a disk that is as good as full: no file
// can grow past `limit` bytes, and a write beyond that fails with EFBIG
// (SIGXFSZ is ignored) as it would with ENOSPC.
inline std::optional<QByteArray> RunOnFullDisk(rlim_t limit, const std::function<QByteArray()>& body) {
  return RunInChild(
      [limit] {
        rlimit rl{};
        ::getrlimit(RLIMIT_FSIZE, &rl);
        rl.rlim_cur = limit;
        std::signal(SIGXFSZ, SIG_IGN);
        return ::setrlimit(RLIMIT_FSIZE, &rl) == 0;
      },
      body);
}

// Runs `body` in a child process as a user whom file permissions bind: root becomes "nobody", so that
// a read-only folder is read-only for it too.
inline std::optional<QByteArray> RunWithoutRoot(const std::function<QByteArray()>& body) {
  return RunInChild(
      [] {
        constexpr uid_t kNobody = 65534;
        return ::geteuid() != 0 || (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0);
      },
      body);
}

}  // namespace kvx::test
