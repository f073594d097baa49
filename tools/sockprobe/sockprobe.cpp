// sockprobe: drives the socket component from the command line and prints
// every event it sees.
//
//   sockprobe connect HOST PORT [--wait MS]   connect, print what arrives
//   sockprobe send HOST PORT TEXT [--wait MS] connect, send TEXT + CR LF
//   sockprobe resolve NAME [PORT [PROTO]]     host (and port) resolution
//   sockprobe error CODE                      the text of an error code
//   sockprobe listen PORT [ADDR] [--wait MS]  accept TCP connections, print
//                                             what arrives, echo it back
//   sockprobe udp PORT [ADDR] [--wait MS]     print datagrams and senders
//   sockprobe sendto HOST PORT TEXT           send one datagram
// Any command takes --log FILE: the sockets' debug texts go to FILE.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <QtEndian>

#include <cstdio>
#include <list>
#include <memory>

#include "platform/CodePage.h"
#include "transport/AsyncSocket.h"

namespace {

// Turns each TSocketState into its enumerator's spelling for the state-change lines. A value
// outside the listed cases falls through to "?".
const char* StateName(TSocketState s) {
  switch (s) {
    case wsInvalidState: return "wsInvalidState";
    case wsOpened: return "wsOpened";
    case wsBound: return "wsBound";
    case wsConnecting: return "wsConnecting";
    case wsSocksConnected: return "wsSocksConnected";
    case wsConnected: return "wsConnected";
    case wsAccepting: return "wsAccepting";
    case wsListening: return "wsListening";
    case wsClosed: return "wsClosed";
  }
  return "?";
}

// Flushes after every line so each event shows at once, even when stdout is a pipe and the run
// ends by timeout.
void Print(const QString& line) {
  std::printf("%s\n", line.toLocal8Bit().constData());
  std::fflush(stdout);
}

// Received bytes shown as printable ASCII, anything else escaped.
QString Escaped(const QByteArray& bytes) {
  QString out;
  for (char c : bytes) {
    // The cast makes bytes above 0x7F compare as 128..255 rather than as negative numbers.
    auto u = static_cast<unsigned char>(c);
    // The backslash is escaped too, so every \x in the output marks an escape. A line feed shows
    // as \x0a and a real backslash as \x5c.
    if (u >= 0x20 && u < 0x7F && u != '\\')
      out += QLatin1Char(c);
    else
      out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
  }
  return out;
}

// Runs the Qt event loop in rounds of at most 20 ms until done() returns true or ms milliseconds
// have passed. Socket handlers run only inside these rounds. done is checked before each round, so
// an ms of 0 or less processes no events at all.
void PumpUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The short sleep stops the loop spinning when processEvents returns early with nothing
    // pending.
    QThread::msleep(1);
  }
}

// Prints the synopsis and returns 2, the exit code for bad arguments, which main passes straight
// out.
int Usage() {
  Print(
      QStringLiteral("usage: sockprobe connect HOST PORT [--wait MS]\n"
                     "       sockprobe send HOST PORT TEXT [--wait MS]\n"
                     "       sockprobe resolve NAME [PORT [PROTO]]\n"
                     "       sockprobe error CODE\n"
                     "       sockprobe listen PORT [ADDR] [--wait MS]\n"
                     "       sockprobe udp PORT [ADDR] [--wait MS]\n"
                     "       sockprobe sendto HOST PORT TEXT\n"
                     "options: --log FILE   debug texts of the sockets to FILE"));
  return 2;
}

// The logger of --log, shared by every socket of the run.
TSockLogger* Logger = nullptr;

// A socket gets the shared logger only when --log was given.
void Attach(TCustomAsyncSocket& s) {
  if (Logger) s.SetSockLogger(Logger);
}

QString AddressText(const kvs_sockaddr_in& a) {
  // sin_port holds the port in network byte order, hence qFromBigEndian. Port 8080 is stored as
  // the bytes 0x1F 0x90 and prints as 8080 on any host.
  return GuardedInetNtoa(a.sin_addr) + QLatin1Char(':') + QString::number(qFromBigEndian(a.sin_port));
}

// Serves TCP on ADDR:PORT for waitMs. Each handler captures listener and clients by reference,
// which holds because both outlive the pump below.
int Listen(const QString& port, const QString& addr, int waitMs) {
  TAsyncSocket listener;
  Attach(listener);
  // Owns every accepted connection until Listen returns. Each socket lives on the heap, so the raw
  // pointer c captured by its handlers stays valid while the list grows.
  std::list<std::unique_ptr<TAsyncSocket>> clients;
  listener.OnChangeState = [](QObject*, TSocketState o, TSocketState n) {
    Print(QStringLiteral("OnChangeState %1 -> %2")
              .arg(QLatin1String(StateName(o)), QLatin1String(StateName(n))));
  };
  // Runs for each pending connection. It takes the handle with Accept, wraps it in a new
  // TAsyncSocket with its own handlers and keeps that socket in clients.
  listener.OnSessionAvailable = [&](QObject*, quint16 e) {
    Print(QStringLiteral("OnSessionAvailable %1").arg(e));
    kvs_socket_t h = KVS_INVALID_SOCKET;
    try {
      h = listener.Accept();
    } catch (const ESocketException& x) {
      // A caller that gave up before being accepted; keep listening.
      Print(QStringLiteral("Accept: ") + x.Message());
      return;
    }
    auto client = std::make_unique<TAsyncSocket>();
    TAsyncSocket* c = client.get();
    Attach(*c);
    // Reads what arrived and echoes the same bytes back to that client. An empty read sends
    // nothing.
    c->OnDataAvailable = [c](QObject*, quint16 err) {
      QByteArray got = c->ReceiveStr();
      Print(QStringLiteral("[%1] OnDataAvailable %2: %3 bytes \"%4\"")
                .arg(c->HSocket())
                .arg(err)
                .arg(got.size())
                .arg(Escaped(got)));
      if (!got.isEmpty()) c->SendStr(got);
    };
    c->OnSessionClosed = [c](QObject*, quint16 err) {
      Print(QStringLiteral("[%1] OnSessionClosed %2").arg(c->HSocket()).arg(err));
    };
    // Hands the accepted handle to the new socket; its handlers are already set by then.
    c->Dup(h);
    // The two-argument arg fills %2 with the peer address and %3 with its port in one call.
    Print(QStringLiteral("[%1] accepted from %2:%3").arg(h).arg(c->PeerAddr(), c->PeerPort()));
    clients.push_back(std::move(client));
  };
  try {
    listener.SetProto(QStringLiteral("tcp"));
    listener.SetPort(port);
    listener.SetAddr(addr);
    // Listen comes only after proto, port and address are set. Any of these steps can throw, and
    // the catch turns that into exit code 1.
    listener.Listen();
  } catch (const ESocketException& e) {
    Print(QStringLiteral("ESocketException: ") + e.Message());
    return 1;
  }
  Print(QStringLiteral("listening on %1:%2").arg(listener.GetBoundAddr(), listener.GetBoundPort()));
  // The predicate never turns true, so the listener serves for the full waitMs and then returns 0.
  // The listener and all clients are destroyed on return.
  PumpUntil([] { return false; }, waitMs);
  return 0;
}

int Datagrams(const QString& port, const QString& addr, int waitMs) {
  TAsyncSocket s;
  Attach(s);
  s.OnSessionConnected = [](QObject*, quint16 e) { Print(QStringLiteral("OnSessionConnected %1").arg(e)); };
  // Each readiness event reads one datagram with ReceiveFrom, which also fills from with the
  // sender.
  s.OnDataAvailable = [&](QObject*, quint16 e) {
    // 65536 bytes are enough for any UDP payload.
    char buf[65536];
    kvs_sockaddr_in from{};
    // fromLen starts as the size of from, the room given for the sender's address.
    int fromLen = sizeof from;
    int n = s.ReceiveFrom(buf, sizeof buf, from, fromLen);
    // A negative count means a failed read, reported with the text of the socket's last error.
    if (n < 0) {
      Print(QStringLiteral("ReceiveFrom: ") + WinsockErrorMsg(s.LastError()));
      return;
    }
    QByteArray got(buf, n);
    Print(QStringLiteral("OnDataAvailable %1: %2 bytes from %3 \"%4\"")
              .arg(e)
              .arg(n)
              .arg(AddressText(from), Escaped(got)));
  };
  try {
    s.SetProto(QStringLiteral("udp"));
    s.SetPort(port);
    s.SetAddr(addr);
    s.Listen();
  } catch (const ESocketException& e) {
    Print(QStringLiteral("ESocketException: ") + e.Message());
    return 1;
  }
  Print(QStringLiteral("receiving on %1:%2").arg(s.GetBoundAddr(), s.GetBoundPort()));
  // Runs for the whole waitMs whatever arrives, then returns 0.
  PumpUntil([] { return false; }, waitMs);
  return 0;
}

// Sends TEXT as it is, without the CR LF that the send command appends.
int SendDatagram(const QString& host, const QString& port, const QByteArray& text) {
  TAsyncSocket s;
  Attach(s);
  // Set by OnDataSent, the only event that ends the wait early.
  bool sent = false;
  s.OnSendData = [&](QObject*, int n) { Print(QStringLiteral("OnSendData %1").arg(n)); };
  s.OnDataSent = [&](QObject*, quint16 e) {
    Print(QStringLiteral("OnDataSent %1").arg(e));
    sent = true;
  };
  try {
    s.SetProto(QStringLiteral("udp"));
    s.SetPort(port);
    s.SetAddr(host);
    s.Connect();
    s.SendStr(text);
  } catch (const ESocketException& e) {
    Print(QStringLiteral("ESocketException: ") + e.Message());
    return 1;
  }
  // Waits at most 2 s for OnDataSent. The exit code is 0 whether or not that event came.
  PumpUntil([&] { return sent; }, 2000);
  return 0;
}

// A null text means connect and print only. Otherwise text plus CR LF is sent once the connection
// succeeds. Returns 1 when setup throws, else 0.
int Connect(const QString& host, const QString& port, const QByteArray* text, int waitMs) {
  TAsyncSocket s;
  Attach(s);
  // Set by OnSessionClosed, so the wait ends as soon as the session closes.
  bool closed = false;
  s.OnChangeState = [](QObject*, TSocketState o, TSocketState n) {
    Print(QStringLiteral("OnChangeState %1 -> %2")
              .arg(QLatin1String(StateName(o)), QLatin1String(StateName(n))));
  };
  s.OnSessionConnected = [&](QObject*, quint16 e) {
    // A nonzero code is followed by its text from WinsockErrorMsg; zero prints alone.
    Print(QStringLiteral("OnSessionConnected %1%2")
              .arg(e)
              .arg(e ? QStringLiteral(" ") + WinsockErrorMsg(e) : QString()));
    // Sends only after a successful connect. The printed number is what SendStr returned.
    if (e == 0 && text) Print(QStringLiteral("SendStr %1").arg(s.SendStr(*text + "\r\n")));
  };
  s.OnSessionClosed = [&](QObject*, quint16 e) {
    Print(QStringLiteral("OnSessionClosed %1").arg(e));
    closed = true;
  };
  s.OnDataAvailable = [&](QObject*, quint16 e) {
    QByteArray got = s.ReceiveStr();
    Print(QStringLiteral("OnDataAvailable %1: %2 bytes \"%3\"").arg(e).arg(got.size()).arg(Escaped(got)));
  };
  s.OnDataSent = [](QObject*, quint16 e) { Print(QStringLiteral("OnDataSent %1").arg(e)); };
  s.OnSendData = [](QObject*, int n) { Print(QStringLiteral("OnSendData %1").arg(n)); };
  try {
    s.SetProto(QStringLiteral("tcp"));
    s.SetPort(port);
    s.SetAddr(host);
    s.Connect();
  } catch (const ESocketException& e) {
    Print(QStringLiteral("ESocketException: ") + e.Message());
    return 1;
  }
  PumpUntil([&] { return closed; }, waitMs);
  // If the session is still open after waitMs, it is closed explicitly before s goes out of scope.
  if (!closed) {
    Print(QStringLiteral("Close"));
    s.Close();
  }
  return 0;
}

// Runs three independent checks: synchronous host resolution, then port and protocol resolution,
// then an asynchronous DNS lookup. A failure in the first two sets rc to 1 without stopping the
// rest.
int Resolve(const QStringList& args) {
  int rc = 0;
  try {
    uint32_t a = ResolveHost(args[0]);
    // Prints the four bytes of a in memory order, byte 0 first.
    const auto* b = reinterpret_cast<const unsigned char*>(&a);
    Print(QStringLiteral("ResolveHost %1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]));
  } catch (const ESocketException& e) {
    Print(QStringLiteral("ResolveHost: ") + e.Message());
    rc = 1;
  }
  if (args.size() > 1) {
    // The protocol defaults to tcp when only NAME and PORT are given.
    QString proto = args.size() > 2 ? args[2] : QStringLiteral("tcp");
    try {
      Print(QStringLiteral("ResolvePort %1").arg(ResolvePort(args[1], proto)));
      Print(QStringLiteral("ResolveProto %1").arg(ResolveProto(proto)));
    } catch (const ESocketException& e) {
      Print(e.Message());
      rc = 1;
    }
  }
  // This socket serves only the lookup and gets no logger.
  TAsyncSocket s;
  bool done = false;
  s.OnDnsLookupDone = [&](QObject*, quint16 e) {
    Print(QStringLiteral("OnDnsLookupDone %1: %2").arg(e).arg(s.DnsResultList().join(QStringLiteral(", "))));
    done = true;
  };
  try {
    s.DnsLookup(args[0]);
  } catch (const ESocketException& e) {
    Print(QStringLiteral("DnsLookup: ") + e.Message());
    return 1;
  }
  // Waits up to 10 s for OnDnsLookupDone. If it never fires, rc comes back with no lookup line
  // printed.
  PumpUntil([&] { return done; }, 10000);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  int waitMs = 5000;
  // --wait and its value are removed before the command is parsed, so the counts below see only
  // positional arguments. A value that is not a number gives 0, making every wait end at once.
  int w = static_cast<int>(args.indexOf(QStringLiteral("--wait")));
  if (w >= 0 && w + 1 < args.size()) {
    waitMs = args[w + 1].toInt();
    args.remove(w, 2);
  }
  // The logger lives in main for the whole run, outliving every socket made by the command
  // functions. Logger only borrows it.
  std::unique_ptr<TSockLogger> logger;
  int l = static_cast<int>(args.indexOf(QStringLiteral("--log")));
  if (l >= 0 && l + 1 < args.size()) {
    logger = std::make_unique<TSockLogger>();
    logger->SetLogOptions({loDestFile, loAddStamp, loWsockErr, loWsockInfo, loWsockDump, loProtSpecDump});
    logger->SetLogFileName(args[l + 1]);
    Logger = logger.get();
    args.remove(l, 2);
  }
  if (args.isEmpty()) return Usage();
  const QString cmd = args.takeFirst();
  if (cmd == QLatin1String("connect") && args.size() == 2) return Connect(args[0], args[1], nullptr, waitMs);
  if (cmd == QLatin1String("send") && args.size() == 3) {
    QByteArray text = kvx::CodePage::FromUnicode(args[2]);
    return Connect(args[0], args[1], &text, waitMs);
  }
  if (cmd == QLatin1String("resolve") && !args.isEmpty()) return Resolve(args);
  // The default bind address for listen and udp, meaning all IPv4 interfaces.
  const QString anyAddr = QStringLiteral("0.0.0.0");
  if (cmd == QLatin1String("listen") && (args.size() == 1 || args.size() == 2))
    return Listen(args[0], args.value(1, anyAddr), waitMs);
  if (cmd == QLatin1String("udp") && (args.size() == 1 || args.size() == 2))
    return Datagrams(args[0], args.value(1, anyAddr), waitMs);
  if (cmd == QLatin1String("sendto") && args.size() == 3)
    return SendDatagram(args[0], args[1], kvx::CodePage::FromUnicode(args[2]));
  if (cmd == QLatin1String("error") && args.size() == 1) {
    // A CODE that is not a number converts to 0.
    Print(WinsockErrorMsg(args[0].toInt()));
    return 0;
  }
  return Usage();
}
