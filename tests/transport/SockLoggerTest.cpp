// The debug logger: its file, its event, its lock, and the socket's side.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <thread>

#include "AsyncSocketTestSupport.h"
#include "platform/CodePage.h"
#include "transport/SockLogger.h"

namespace {

using namespace kvx::test;

// Exposes the socket's logging hooks.
class ProbeSocket : public TAsyncSocket {
 public:
  using TCustomAsyncSocket::CheckLogOption;
  using TCustomAsyncSocket::DebugLog;
};

// Each test gets a fresh temporary directory, deleted with the fixture, and writes its log to
// sock.log in it.
class SockLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseBuiltSocketLibrary();
    ASSERT_TRUE(dir.isValid());
    path = dir.filePath(QStringLiteral("sock.log"));
  }

  // A file that is missing or cannot be opened reads as empty, so an expectation of content fails
  // rather than throwing.
  QByteArray FileBytes(const QString& p) const {
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
  }
  QByteArray FileBytes() const { return FileBytes(path); }

  QTemporaryDir dir;
  QString path;
};

TEST_F(SockLoggerTest, ConnectWritesAStampedLine) {
  TSockLogger logger;
  logger.SetLogOptions({loDestFile, loAddStamp, loWsockInfo});
  logger.SetLogFileName(path);
  LocalPeer peer;
  TAsyncSocket s;
  s.SetSockLogger(&logger);
  s.SetPort(peer.PortText());
  s.SetAddr(QStringLiteral("127.0.0.1"));
  s.Connect();
  QByteArray bytes = FileBytes();
  // The stamp is hours, minutes, seconds and milliseconds joined by colons. Anchoring with $ over
  // the whole file proves exactly one CRLF-terminated line was written.
  QRegularExpression line(
      QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d TAsyncSocket will connect to 127\\.0\\.0\\.1:%1\r\n$")
          .arg(peer.Port()));
  EXPECT_TRUE(line.match(QString::fromLatin1(bytes)).hasMatch()) << bytes.toStdString();
}

// lfoAppend keeps what the file held before, and lfoOverwrite truncates it on opening.
TEST_F(SockLoggerTest, OverwriteAgainstAppend) {
  struct Row {
    TLogFileOption option;
    const char* before;
    const char* after;
  } rows[] = {
      {lfoAppend, "", "one\r\ntwo\r\n"},
      {lfoAppend, "old\r\n", "old\r\none\r\ntwo\r\n"},
      {lfoOverwrite, "old\r\n", "one\r\ntwo\r\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.after);
    // An empty before means the file must not exist, so the first row checks that appending
    // creates it.
    if (*r.before) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(r.before);
    } else {
      QFile::remove(path);
    }
    TSockLogger logger;
    logger.SetLogOptions({loDestFile});
    logger.SetLogFileName(path);
    logger.SetLogFileOption(r.option);
    logger.LogMessage(nullptr, loWsockInfo, QStringLiteral("one"));
    logger.LogMessage(nullptr, loWsockInfo, QStringLiteral("two"));
    EXPECT_EQ(FileBytes(), QByteArray(r.after));
    // Every opening applies the option again.
    logger.CloseLogFile();
    logger.LogMessage(nullptr, loWsockInfo, QStringLiteral("three"));
    // On reopening, overwrite truncates again, leaving only "three", while append adds it after
    // the earlier lines.
    EXPECT_EQ(FileBytes(),
              r.option == lfoOverwrite ? QByteArray("three\r\n") : QByteArray(r.after) + "three\r\n");
  }
}

// SetLogFileName with equal text keeps the open file. A different name closes it, and the next
// message opens the new path.
TEST_F(SockLoggerTest, ChangingTheFileNameClosesTheFile) {
  TSockLogger logger;
  logger.SetLogOptions({loDestFile});
  logger.SetLogFileName(path);
  logger.LogMessage(nullptr, loWsockInfo, QStringLiteral("first"));
  EXPECT_TRUE(logger.LogFileOpen());
  logger.SetLogFileName(QString(path));  // the same text
  EXPECT_TRUE(logger.LogFileOpen());
  QString other = dir.filePath(QStringLiteral("other.log"));
  logger.SetLogFileName(other);
  EXPECT_FALSE(logger.LogFileOpen());
  logger.LogMessage(nullptr, loWsockInfo, QStringLiteral("second"));
  EXPECT_EQ(FileBytes(), QByteArray("first\r\n"));
  EXPECT_EQ(FileBytes(other), QByteArray("second\r\n"));
}

// The text holds a character outside ASCII, so the expected bytes come from CodePage::FromUnicode,
// not from UTF-8.
TEST_F(SockLoggerTest, TextsAreWrittenInTheCodePage) {
  TSockLogger logger;
  logger.SetLogOptions({loDestFile});
  logger.SetLogFileName(path);
  QString text = QStringLiteral("P\u0159ipojeno");
  logger.LogMessage(nullptr, loWsockInfo, text);
  EXPECT_EQ(FileBytes(), kvx::CodePage::FromUnicode(text) + "\r\n");
}

// Two threads each write 400 stamped lines of over 200 characters. The file must split into
// exactly 800 whole lines, and each line must match one thread's pattern with its own letter, so
// no two messages are interleaved.
TEST_F(SockLoggerTest, WholeLinesFromTwoThreads) {
  TSockLogger logger;
  logger.SetLogOptions({loDestFile, loAddStamp});
  logger.SetLogFileName(path);
  const int perThread = 400;
  auto writer = [&](char who) {
    for (int i = 0; i < perThread; ++i)
      logger.LogMessage(
          nullptr, loWsockDump,
          QStringLiteral("%1 %2 %3").arg(QLatin1Char(who)).arg(i).arg(QString(200, QLatin1Char(who))));
  };
  std::thread a(writer, 'a'), b(writer, 'b');
  a.join();
  b.join();
  logger.CloseLogFile();
  QList<QByteArray> lines = FileBytes().split('\n');
  // Splitting on '\n' leaves one empty piece after the final newline, hence the +1.
  ASSERT_EQ(lines.size(), 2 * perThread + 1);
  EXPECT_TRUE(lines.last().isEmpty());
  lines.removeLast();
  QRegularExpression whole(
      QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d ([ab]) (\\d+) (a{200}|b{200})\r$"));
  int counts[2] = {0, 0};
  int next[2] = {0, 0};
  for (const QByteArray& l : lines) {
    auto m = whole.match(QString::fromLatin1(l));
    ASSERT_TRUE(m.hasMatch()) << l.toStdString();
    int who = m.captured(1) == QLatin1String("a") ? 0 : 1;
    EXPECT_EQ(m.captured(3).at(0), m.captured(1).at(0));
    // Each thread's numbers must run 0, 1, 2 and so on within the file, so every thread's lines
    // keep their order.
    EXPECT_EQ(m.captured(2).toInt(), next[who]++);  // each thread's lines in order
    ++counts[who];
  }
  EXPECT_EQ(counts[0], perThread);
  EXPECT_EQ(counts[1], perThread);
}

// The handler calls back into the logger that is delivering the event, which needs the logger's
// lock to be taken again by the same thread. The second message is stamped because the first
// handler call switched on loAddStamp.
TEST_F(SockLoggerTest, EventDestinationMayChangeTheLoggerFromItsHandler) {
  TSockLogger logger;
  ProbeSocket s;
  std::vector<std::pair<QObject*, QString>> got;
  logger.SetOnSockLogEvent([&](QObject* sender, TLogOption option, const QString& msg) {
    EXPECT_EQ(option, loWsockErr);
    got.emplace_back(sender, msg);
    logger.SetLogOptions({loDestEvent, loWsockErr, loAddStamp});  // re-entrant lock
  });
  logger.SetLogOptions({loDestEvent, loWsockErr});
  s.SetSockLogger(&logger);
  ASSERT_TRUE(s.CheckLogOption(loWsockErr));
  s.DebugLog(loWsockErr, QStringLiteral("plain"));
  s.DebugLog(loWsockErr, QStringLiteral("stamped"));
  ASSERT_EQ(got.size(), 2u);
  // The sender handed to the event is the socket that called DebugLog.
  EXPECT_EQ(got[0].first, &s);
  EXPECT_EQ(got[0].second, QStringLiteral("plain"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d stamped$"))
                  .match(got[1].second)
                  .hasMatch());
}

// An empty file name, a directory that does not exist, and a path another logger holds open each
// raise ELoggerException.
TEST_F(SockLoggerTest, FileFailures) {
  TSockLogger logger;
  logger.SetLogOptions({loDestFile});
  try {
    logger.LogMessage(nullptr, loWsockInfo, QStringLiteral("x"));
    ADD_FAILURE() << "no file name accepted";
  } catch (const ELoggerException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("File name empty"));
  }
  logger.SetLogFileName(dir.filePath(QStringLiteral("missing/dir/sock.log")));
  EXPECT_THROW(logger.LogMessage(nullptr, loWsockInfo, QStringLiteral("x")), ELoggerException);

  // A second writer is kept out while the first holds the file.
  logger.SetLogFileName(path);
  logger.LogMessage(nullptr, loWsockInfo, QStringLiteral("first"));
  TSockLogger second;
  second.SetLogOptions({loDestFile});
  second.SetLogFileName(path);
  EXPECT_THROW(second.LogMessage(nullptr, loWsockInfo, QStringLiteral("second")), ELoggerException);
  logger.CloseLogFile();
  // Once the first logger closes, the second opens the same path and keeps its content, so the
  // default file option does not truncate.
  second.LogMessage(nullptr, loWsockInfo, QStringLiteral("second"));
  EXPECT_EQ(FileBytes(), QByteArray("first\r\nsecond\r\n"));
}

// With no logger, CheckLogOption is false and DebugLog has nowhere to go. Option 16 is outside the
// enabled set, so it is not reported.
TEST_F(SockLoggerTest, SocketSideChecks) {
  ProbeSocket s;
  EXPECT_FALSE(s.CheckLogOption(loWsockInfo));  // no logger
  s.DebugLog(loWsockInfo, QStringLiteral("nowhere"));
  auto logger = std::make_unique<TSockLogger>();
  logger->SetLogOptions({loDestEvent, loWsockInfo});
  int events = 0;
  logger->SetOnSockLogEvent([&](QObject*, TLogOption, const QString&) { ++events; });
  s.SetSockLogger(logger.get());
  EXPECT_EQ(s.SockLogger(), logger.get());
  EXPECT_TRUE(s.CheckLogOption(loWsockInfo));
  EXPECT_FALSE(s.CheckLogOption(loWsockDump));
  EXPECT_FALSE(s.CheckLogOption(static_cast<TLogOption>(16)));
  s.DebugLog(loWsockInfo, QStringLiteral("one"));
  EXPECT_EQ(events, 1);
  // A destroyed logger is forgotten.
  logger.reset();
  EXPECT_EQ(s.SockLogger(), nullptr);
  EXPECT_FALSE(s.CheckLogOption(loWsockInfo));
  // After the logger is destroyed, the socket's pointer is already null, so this call must not
  // reach freed memory.
  s.DebugLog(loWsockInfo, QStringLiteral("two"));
}

// With loWsockDump and an event destination, connecting to the local peer must log an AsyncSelect
// line for this socket's handle that includes FD_CONNECT. PumpUntil keeps events running until the
// connection handler has fired.
TEST_F(SockLoggerTest, NotificationsAreLoggedWhenAsked) {
  TSockLogger logger;
  logger.SetLogOptions({loDestEvent, loWsockDump});
  QStringList texts;
  logger.SetOnSockLogEvent([&](QObject*, TLogOption, const QString& msg) { texts << msg; });
  LocalPeer peer;
  TAsyncSocket s;
  s.SetSockLogger(&logger);
  s.SetPort(peer.PortText());
  s.SetAddr(QStringLiteral("127.0.0.1"));
  bool connected = false;
  s.OnSessionConnected = [&](QObject*, quint16) { connected = true; };
  s.Connect();
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(PumpUntil([&] { return connected; }));
  QString select = QStringLiteral("AsyncSelect CtrlSocket %1, ").arg(s.HSocket());
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
    return t.startsWith(select) && t.contains(QStringLiteral(" FD_CONNECT"));
  })) << texts.join(QLatin1Char('|')).toStdString();
}

}  // namespace
