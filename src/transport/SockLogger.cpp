/*
 * Logs socket messages to a handler, to debug output and to a file, as the option flags choose.
 * Each accessor and log call takes the recursive lock_, so methods can call one another while
 * holding it. The file is opened on first write, kept under an exclusive flock, and closed on a
 * name change or destruction; its failures raise ELoggerException with the errno text.
 */
#include "transport/SockLogger.h"

#include <QDebug>
#include <QFile>
#include <QTime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/CodePage.h"

namespace {
QString ErrnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// The properties are read and written whole under the logger's lock.
template <class T>
T LockedGet(std::recursive_mutex& lock, const T& field) {
  std::lock_guard guard(lock);
  return field;
}

template <class T>
void LockedSet(std::recursive_mutex& lock, T& field, T value) {
  std::lock_guard guard(lock);
  field = std::move(value);
}
}  // namespace

ELoggerException::ELoggerException(const QString& Message)
    : std::runtime_error(kvx::CodePage::FromUnicode(Message).toStdString()), message_(Message) {}

TSockLogger::TSockLogger(QObject* Owner) : QObject(Owner) {}

TSockLogger::~TSockLogger() {
  std::lock_guard lock(lock_);
  // Set under the lock, so a LogMessage that gets the lock afterwards returns at once instead of
  // reopening the file.
  destroying_ = true;
  CloseLogFile();
}

TLogOptions TSockLogger::LogOptions() const { return LockedGet(lock_, log_options_); }

void TSockLogger::SetLogOptions(TLogOptions Value) { LockedSet(lock_, log_options_, Value); }

QString TSockLogger::LogFileName() const { return LockedGet(lock_, log_file_name_); }

void TSockLogger::SetLogFileName(const QString& Value) {
  std::lock_guard lock(lock_);
  // Setting the same name keeps the open file; a new name closes it, and the next file write
  // reopens it under the new name.
  if (Value == log_file_name_) return;
  CloseLogFile();
  log_file_name_ = Value;
}

TLogFileOption TSockLogger::LogFileOption() const { return LockedGet(lock_, log_file_option_); }

void TSockLogger::SetLogFileOption(TLogFileOption Value) { LockedSet(lock_, log_file_option_, Value); }

TSockLogEvent TSockLogger::OnSockLogEvent() const { return LockedGet(lock_, on_sock_log_event_); }

void TSockLogger::SetOnSockLogEvent(TSockLogEvent Value) {
  LockedSet(lock_, on_sock_log_event_, std::move(Value));
}

bool TSockLogger::LogFileOpen() const {
  std::lock_guard lock(lock_);
  return log_fd_ >= 0;
}

void TSockLogger::CloseLogFile() {
  std::lock_guard lock(lock_);
  if (log_fd_ < 0) return;
  ::close(log_fd_);  // also drops the lock on the file
  log_fd_ = -1;
}

void TSockLogger::OpenLogFile() {
  std::lock_guard lock(lock_);
  CloseLogFile();
  if (log_file_name_.isEmpty()) throw ELoggerException(QStringLiteral("File name empty"));
  QByteArray path = QFile::encodeName(log_file_name_);
  struct stat st;
  // A missing file is created and closed first, then opened again without O_CREAT, so both cases
  // reach the lock and the truncation by one path.
  if (::stat(path.constData(), &st) != 0) {
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
      throw ELoggerException(
          QStringLiteral("Cannot create file \"%1\". %2").arg(log_file_name_, ErrnoText(errno)));
    ::close(fd);
  }
  int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    throw ELoggerException(
        QStringLiteral("Cannot open file \"%1\". %2").arg(log_file_name_, ErrnoText(errno)));
  // Other writers are kept out for as long as the file is open.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    throw ELoggerException(QStringLiteral("Cannot open file \"%1\". %2").arg(log_file_name_, ErrnoText(e)));
  }
  // Truncation waits until the lock is held, so overwriting never cuts a file that another locking
  // writer still has open.
  if (log_file_option_ == lfoOverwrite) {
    if (::ftruncate(fd, 0) != 0) {
      int e = errno;
      ::close(fd);
      throw ELoggerException(QStringLiteral("Cannot open file \"%1\". %2").arg(log_file_name_, ErrnoText(e)));
    }
  }
  ::lseek(fd, 0, log_file_option_ == lfoOverwrite ? SEEK_SET : SEEK_END);
  log_fd_ = fd;
}

void TSockLogger::WriteLogFile(const QString& Text) {
  std::lock_guard lock(lock_);
  if (log_fd_ < 0) OpenLogFile();
  QByteArray bytes = kvx::CodePage::FromUnicode(Text);
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  // Loops because write may take only part of the bytes; an interrupted write is retried, and any
  // other error throws with the file left open.
  while (left > 0) {
    ssize_t n = ::write(log_fd_, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ELoggerException(
          QStringLiteral("Cannot write file \"%1\". %2").arg(log_file_name_, ErrnoText(errno)));
    }
    p += n;
    left -= n;
  }
}

void TSockLogger::LogMessage(QObject* Sender, TLogOption LogOption, const QString& Msg) {
  std::lock_guard lock(lock_);
  if (destroying_) return;
  QString text = log_options_.Contains(loAddStamp)
                     ? QTime::currentTime().toString(QStringLiteral("hh:mm:ss:zzz")) + QLatin1Char(' ') + Msg
                     : Msg;
  if (log_options_.Contains(loDestEvent) && on_sock_log_event_) {
    // A copy: the handler may replace the event.
    TSockLogEvent handler = on_sock_log_event_;
    handler(Sender, LogOption, text);
  }
  if (log_options_.Contains(loDestOutDebug)) qDebug().noquote() << text;
  // Only the file gets CRLF line ends; the handler and debug output get the text without them.
  if (log_options_.Contains(loDestFile)) WriteLogFile(text + QStringLiteral("\r\n"));
}
