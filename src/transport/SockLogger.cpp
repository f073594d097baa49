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
    : std::runtime_error(kvx::CodePage::FromUnicode(Message).toStdString()), FMessage(Message) {}

TSockLogger::TSockLogger(QObject* Owner) : QObject(Owner) {}

TSockLogger::~TSockLogger() {
  std::lock_guard lock(Lock);
  Destroying = true;
  CloseLogFile();
}

TLogOptions TSockLogger::LogOptions() const { return LockedGet(Lock, FLogOptions); }

void TSockLogger::SetLogOptions(TLogOptions Value) { LockedSet(Lock, FLogOptions, Value); }

QString TSockLogger::LogFileName() const { return LockedGet(Lock, FLogFileName); }

void TSockLogger::SetLogFileName(const QString& Value) {
  std::lock_guard lock(Lock);
  if (Value == FLogFileName) return;
  CloseLogFile();
  FLogFileName = Value;
}

TLogFileOption TSockLogger::LogFileOption() const { return LockedGet(Lock, FLogFileOption); }

void TSockLogger::SetLogFileOption(TLogFileOption Value) { LockedSet(Lock, FLogFileOption, Value); }

TSockLogEvent TSockLogger::OnSockLogEvent() const { return LockedGet(Lock, FOnSockLogEvent); }

void TSockLogger::SetOnSockLogEvent(TSockLogEvent Value) {
  LockedSet(Lock, FOnSockLogEvent, std::move(Value));
}

bool TSockLogger::LogFileOpen() const {
  std::lock_guard lock(Lock);
  return LogFd >= 0;
}

void TSockLogger::CloseLogFile() {
  std::lock_guard lock(Lock);
  if (LogFd < 0) return;
  ::close(LogFd);  // also drops the lock on the file
  LogFd = -1;
}

void TSockLogger::OpenLogFile() {
  std::lock_guard lock(Lock);
  CloseLogFile();
  if (FLogFileName.isEmpty()) throw ELoggerException(QStringLiteral("File name empty"));
  QByteArray path = QFile::encodeName(FLogFileName);
  struct stat st;
  if (::stat(path.constData(), &st) != 0) {
    int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
      throw ELoggerException(
          QStringLiteral("Cannot create file \"%1\". %2").arg(FLogFileName, ErrnoText(errno)));
    ::close(fd);
  }
  int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0)
    throw ELoggerException(QStringLiteral("Cannot open file \"%1\". %2").arg(FLogFileName, ErrnoText(errno)));
  // Other writers are kept out for as long as the file is open.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    throw ELoggerException(QStringLiteral("Cannot open file \"%1\". %2").arg(FLogFileName, ErrnoText(e)));
  }
  if (FLogFileOption == lfoOverwrite) {
    if (::ftruncate(fd, 0) != 0) {
      int e = errno;
      ::close(fd);
      throw ELoggerException(QStringLiteral("Cannot open file \"%1\". %2").arg(FLogFileName, ErrnoText(e)));
    }
  }
  ::lseek(fd, 0, FLogFileOption == lfoOverwrite ? SEEK_SET : SEEK_END);
  LogFd = fd;
}

void TSockLogger::WriteLogFile(const QString& Text) {
  std::lock_guard lock(Lock);
  if (LogFd < 0) OpenLogFile();
  QByteArray bytes = kvx::CodePage::FromUnicode(Text);
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(LogFd, p, static_cast<size_t>(left));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ELoggerException(
          QStringLiteral("Cannot write file \"%1\". %2").arg(FLogFileName, ErrnoText(errno)));
    }
    p += n;
    left -= n;
  }
}

void TSockLogger::LogMessage(QObject* Sender, TLogOption LogOption, const QString& Msg) {
  std::lock_guard lock(Lock);
  if (Destroying) return;
  QString text = FLogOptions.Contains(loAddStamp)
                     ? QTime::currentTime().toString(QStringLiteral("hh:mm:ss:zzz")) + QLatin1Char(' ') + Msg
                     : Msg;
  if (FLogOptions.Contains(loDestEvent) && FOnSockLogEvent) {
    // A copy: the handler may replace the event.
    TSockLogEvent handler = FOnSockLogEvent;
    handler(Sender, LogOption, text);
  }
  if (FLogOptions.Contains(loDestOutDebug)) qDebug().noquote() << text;
  if (FLogOptions.Contains(loDestFile)) WriteLogFile(text + QStringLiteral("\r\n"));
}
