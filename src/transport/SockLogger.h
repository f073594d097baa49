#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <stdexcept>

// The kinds of debug text a socket hands to its logger; the order gives the
// bit position in a logger's options.
enum TLogOption : int {
  loDestEvent,
  loDestFile,
  loDestOutDebug,
  loAddStamp,
  loWsockErr,
  loWsockInfo,
  loWsockDump,
  loSslErr,
  loSslInfo,
  loSslDump,
  loProtSpecErr,
  loProtSpecInfo,
  loProtSpecDump
};

// A set of log options.
class TLogOptions {
 public:
  constexpr TLogOptions() = default;
  constexpr TLogOptions(std::initializer_list<TLogOption> Options) {
    for (TLogOption o : Options) Bits |= Bit(o);
  }
  constexpr bool Contains(TLogOption Option) const { return (Bits & Bit(Option)) != 0; }
  constexpr TLogOptions& Include(TLogOption Option) {
    Bits |= Bit(Option);
    return *this;
  }
  constexpr TLogOptions& Exclude(TLogOption Option) {
    Bits &= ~Bit(Option);
    return *this;
  }
  constexpr bool IsEmpty() const { return Bits == 0; }
  constexpr uint32_t ToInt() const { return Bits; }
  constexpr bool operator==(const TLogOptions&) const = default;

 private:
  static constexpr uint32_t Bit(TLogOption o) {
    return static_cast<unsigned>(o) < 32 ? (uint32_t{1} << static_cast<unsigned>(o)) : 0;
  }
  uint32_t Bits = 0;
};

enum TLogFileOption { lfoAppend, lfoOverwrite };

using TSockLogEvent = std::function<void(QObject* Sender, TLogOption LogOption, const QString& Msg)>;

class ELoggerException : public std::runtime_error {
 public:
  explicit ELoggerException(const QString& Message);
  QString Message() const { return message_; }

 private:
  QString message_;
};

// Writes the debug texts of the sockets linked to it to an event handler, a
// file and the debug output. Sockets on several threads may share one
// logger; every text is written whole.
class TSockLogger : public QObject {
 public:
  explicit TSockLogger(QObject* Owner = nullptr);
  ~TSockLogger() override;

  TLogOptions LogOptions() const;
  void SetLogOptions(TLogOptions Value);
  QString LogFileName() const;
  void SetLogFileName(const QString& Value);
  TLogFileOption LogFileOption() const;
  void SetLogFileOption(TLogFileOption Value);
  TSockLogEvent OnSockLogEvent() const;
  void SetOnSockLogEvent(TSockLogEvent Value);

  void LogMessage(QObject* Sender, TLogOption LogOption, const QString& Msg);
  void CloseLogFile();
  bool LogFileOpen() const;

 protected:
  void OpenLogFile();
  void WriteLogFile(const QString& Text);

 private:
  // Re-entrant: an event handler may call the setters.
  mutable std::recursive_mutex lock_;
  int log_fd_ = -1;
  bool destroying_ = false;
  TLogOptions log_options_;
  TSockLogEvent on_sock_log_event_;
  QString log_file_name_;
  TLogFileOption log_file_option_ = lfoAppend;
};
