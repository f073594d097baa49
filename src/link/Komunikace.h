#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "link/LinkSettings.h"
#include "platform/PopisType.h"

class QEventLoop;
class QTimer;
class TSerialPort;
class TTcpLink;
class TAsyncSocket;

// Bytes received over TCP: appended in arrival order where the socket's
// notifications run (the GUI thread, or the thread of a transfer that
// watches the socket itself), taken one at a time by whichever thread runs
// the exchange.
class TBuff {
 public:
  // The most one data notification takes at a time.
  static constexpr int kChunk = 4095;
  // The most it holds: the data lines of the whole address space, the
  // longest stream a receiver sends at once, and a chunk besides. A peer
  // that sends faster than the link reads loses its oldest bytes.
  static constexpr int kCapacity = 0x10000 / 16 * 39 + kChunk + 1;

  void Append(const char* data, qsizetype count);
  void Clear();
  int Count() const;
  // How many bytes were dropped unread so far, for want of room; a reader
  // that sees it grow has lost part of its reply. Read without the lock.
  std::uint64_t Dropped() const;
  // The oldest byte; false when none waits.
  bool PopByte(std::uint8_t& byte);
  // Up to `most` of the oldest bytes into `out`, in order; how many.
  int Take(std::uint8_t* out, int most);
  // Sleeps until a byte waits, Wake is called or the deadline passes; true
  // when a byte waits.
  bool WaitForData(std::chrono::steady_clock::time_point deadline);
  // The same, where every Wake since Wakes() gave `wakes` counts, also one
  // that came before this wait began.
  bool WaitForData(std::chrono::steady_clock::time_point deadline, std::uint64_t wakes);
  void Wake();
  std::uint64_t Wakes() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::uint8_t> data_;
  std::size_t head_ = 0;
  std::uint64_t wakes_ = 0;
  std::atomic<std::uint64_t> dropped_{0};  // grows under the lock
};

// How long after the request `count` reply characters may take in all: the
// link's limit once, and the time the characters need on a serial line at
// `baudRate` (10 bits each; 0 over TCP, whose pace is not known). A peer
// that keeps sending without completing a reply then ends the wait as a
// silent one does, instead of holding it for good.
namespace kvx {
std::chrono::milliseconds ReplyTime(int limitMs, int baudRate, int count);
}  // namespace kvx

// How long the link waits, in ms. The receiver's own timing; tests shorten it.
struct TLinkTiming {
  int SettleMs = 1000;     // after a serial port opens
  int ConnectMs = 10000;   // for a TCP connection
  int RetryPauseMs = 200;  // after a failed attempt
  int ClosePauseMs = 100;  // after a TCP connection closes
  int SerialCharMs = 500;  // per reply character on a serial line
  int TcpCharMs = 3000;    // per reply character over TCP
  int KeepAliveMs = 6000;  // idle TCP keep-alive period
};

// The connection-settings dialog as the link drives it; the settings are
// its public fields.
class TCommSetupView : public TLinkSettings {
 public:
  virtual ~TCommSetupView() = default;
  virtual void SetPortList(const QStringList& ports) = 0;
  virtual void SetSpeedList(const QStringList& speeds) = 0;
  // Modal; true when the user confirmed.
  virtual bool Execute() = 0;

  const PopisType* LanguageTable = nullptr;
};

// TKomunikace, "communication": the one link to a receiver: a serial port or a TCP connection, with the
// command framing, the reply readers and the TCP keep-alive. Lives on the
// GUI thread; one exchange at a time runs on the GUI thread or on the
// transfer thread. The settings are its own fields (ConnectionType ...).
class TKomunikace : public QObject, public TLinkSettings {
  Q_OBJECT

 public:
  explicit TKomunikace(const PopisType& languageTable, QObject* parent = nullptr);
  ~TKomunikace() override;

  const TLinkSettings& Settings() const { return *this; }
  void SetSettings(const TLinkSettings& settings) { static_cast<TLinkSettings&>(*this) = settings; }

  const PopisType& LanguageTable;
  QString ConnectionText;
  std::atomic<bool> Connected{false};
  std::atomic<bool> TimedOut{false};
  // Result of the last command attempt, 0 to 5.
  std::atomic<int> ErrorCode{0};

  // Otevri, "open": opens the serial port or connects the socket.
  bool Otevri();
  // Zavri, "close": closes whatever is open. While an exchange holds the link it only marks
  // the link lost; the close follows when the exchange lets go.
  void Zavri();
  // PosliPrikaz, "send command": one framed command line, echo checked.
  // `following`: the characters that the receiver streams right after the
  // command's own reply (a read's data lines); a serial wait takes them
  // along in as few pieces as it can. Shows "no link" only when no port or
  // socket is open; a link that broke fails silently, for the caller's
  // report.
  bool PosliPrikaz(const QString& line, int following = 0);
  // PrijemDat, "data reception": exactly `count` reply characters, all of
  // them within kvx::ReplyTime from the call; `following` as for PosliPrikaz.
  bool PrijemDat(int count, QString& text, int following = 0);
  // One waiting byte, without waiting.
  bool JeEcho(std::uint8_t& byte);
  // Nastav, "set": takes the settings (from the dialog's fields when given).
  bool Nastav();
  bool Nastav(TCommSetupView& form);
  void InitForm(TCommSetupView& form);
  // NastavIni: the settings from the settings file.
  void NastavIni();
  void Jam();

  bool SendCommandSerial(const QString& line, int following = 0);
  bool SendCommandSerialDump(const QString& line, int following = 0);
  bool SendCommandTcp(const QString& line);

  // The dialog that Nastav shows, asked for when it is needed (it may be
  // made then); owned by the caller.
  void SetSetupForm(std::function<TCommSetupView*()> form) { setupForm_ = std::move(form); }

  // Opens the serial port of the settings, raising TSerialException when it
  // is not available: TSerial by default; tests hand in lines of their own.
  using PortOpener = std::function<std::unique_ptr<TSerialPort>(int port, int baudRate)>;
  void SetPortOpener(PortOpener opener) { openPort_ = std::move(opener); }

  void SetTiming(const TLinkTiming& timing) { timing_ = timing; }
  const TLinkTiming& Timing() const { return timing_; }
  int CharLimitMs() const;
  // The time `count` reply characters may take on this link, from the request.
  std::chrono::milliseconds ReplyTime(int count) const;

  // Sleeps up to `ms` until a byte waits on the link; any thread. True when one waits.
  bool WaitForInput(int ms);
  // The transfer thread's wait while it polls online: sleeps until a byte
  // waits, WakeInputWait is called after InputWakes() gave `wakes`, or the
  // deadline. A serial line without a descriptor is looked at again every
  // kSerialSliceMs. True when a byte waits.
  bool WaitForInput(std::chrono::steady_clock::time_point deadline, std::uint64_t wakes);
  std::uint64_t InputWakes() const { return rxBuffer_.Wakes(); }
  void WakeInputWait();
  static constexpr int kSerialSliceMs = 50;

  // Marks the link busy for the whole of an exchange; nests.
  class Guard {
   public:
    explicit Guard(TKomunikace& link);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    TKomunikace& link_;
  };
  bool Busy() const { return busy_.load() > 0; }
  // The connection broke, or the serial line hung up; cleared by the next open.
  bool LinkLost() const { return lost_.load(); }

  // One exchange with the receiver: a command and the reply that belongs to
  // it. The keep-alive goes out only between exchanges; the end of one
  // restarts its period. Nests; any thread.
  class Exchange {
   public:
    explicit Exchange(TKomunikace& link);
    ~Exchange();
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

   private:
    TKomunikace& link_;
  };

  // While it lives, the thread that made it (any but the GUI thread)
  // watches the TCP link's socket itself and runs its notifications: the
  // replies of its exchanges reach it without a hop through the GUI
  // thread. Keeps the link busy. While the thread waits for anything but
  // the link, the GUI thread above all, a WatchBreak hands the watch back.
  // Does nothing on the GUI thread, without a TCP link, or when the socket
  // cannot lend its notifications. Nests.
  class OwnWatch {
   public:
    explicit OwnWatch(TKomunikace& link);
    ~OwnWatch();
    OwnWatch(const OwnWatch&) = delete;
    OwnWatch& operator=(const OwnWatch&) = delete;

   private:
    TKomunikace& link_;
    Guard guard_;
    bool taken_;
  };
  // The GUI thread watches the socket again while it lives; nothing unless
  // this thread has an OwnWatch.
  class WatchBreak {
   public:
    explicit WatchBreak(TKomunikace& link);
    ~WatchBreak();
    WatchBreak(const WatchBreak&) = delete;
    WatchBreak& operator=(const WatchBreak&) = delete;

   private:
    TKomunikace& link_;
    int depth_ = 0;
  };

  // The socket's notifications: on the GUI thread, or on the thread of an
  // OwnWatch.
  void SocketDataAvailable(QByteArrayView bytes);
  void SocketSessionConnected(int error);
  void SocketSessionClosed(int error);
  void OnKeepAliveTimer();

  // The TCP client socket while a TCP link exists.
  TAsyncSocket* IPClient() const;

 signals:
  void busyChanged(bool busy);
  // An attempt of an exchange failed and another may follow: a sender's
  // attempt, or a read's data line. On the thread of the exchange.
  void attemptFailed();

 private:
  using Clock = std::chrono::steady_clock;

  bool OpenSerial();
  bool OpenTcp();
  void CloseNow();
  void Release();
  void MarkLost();
  // Ends the GUI thread's present wait; any thread.
  void QuitGuiWait();
  void RestartKeepAlive();
  // The GUI thread's error box, from the thread of a socket notification.
  void ReportSocketError(const QString& text);
  bool TakeWatch();
  void ReturnWatch();
  bool WatchedHere() const { return watcher_.load() == std::this_thread::get_id(); }

  // Whether TCP connection `number` is the link's current one.
  bool IsCurrent(std::uint64_t number) const { return connection_.load() == number; }
  bool Serial() const { return serial_ != nullptr; }
  // True when the serial line has hung up; the link is then marked lost.
  bool SerialHungUp();
  // The online wait on a serial line's descriptor and the wake-up descriptor.
  bool WaitForSerial(int handle, Clock::time_point deadline, std::uint64_t wakes);
  bool Tcp() const;
  // Link primitives for the senders and readers.
  bool WriteBytes(const QByteArray& bytes);
  bool TakeByte(std::uint8_t& byte);
  // Up to `most` waiting bytes without waiting (one at a time from a
  // serial line); how many.
  int TakeBytes(std::uint8_t* out, int most);
  // One byte before the deadline; sets TimedOut when none came. `wanted`:
  // the bytes the reply still owes, this one included.
  bool ReadByteUntil(Clock::time_point deadline, std::uint8_t& byte, int wanted = 1);
  // The same for up to `most` bytes, as many as wait once one does; how
  // many (0: none came). A reader asks for no more than its reply owes, so
  // that what follows stays for the next one.
  int ReadBytesUntil(Clock::time_point deadline, std::uint8_t* out, int most, int wanted);
  // Waits for input or the deadline; false when the wait cannot tell input
  // any more (a hung-up line), so that the caller stops asking.
  bool WaitForByte(Clock::time_point deadline, bool watchInput, int wanted);
  // Keeps the GUI message loop running until input, a wake-up or the
  // deadline; true when the port signalled input.
  bool GuiWait(Clock::time_point deadline, bool watchInput);
  void Pause(int ms);
  // The ':' and then `count` reply characters, as kvx::TReplyScan takes
  // them; `drop` skips 'U' and 'R'. The whole reply comes within ReplyTime
  // of the call, or the result is 1 (no ':') or 2 (incomplete).
  int ReadReply(QByteArray& reply, qsizetype count, bool drop, int following = 0);
  // What the two serial senders share: the line framed (CR LF after a
  // read), up to `tries` runs of `attempt`, which leaves its result in
  // ErrorCode, and after each failed one a pause and both buffers purged;
  // after try `resetAfter` also the reset bytes.
  bool SendSerial(const QString& line, int tries, int resetAfter,
                  const std::function<void(const QByteArray& frame, bool read, int attempt)>& attempt);
  // Bytes of a TCP reply were dropped since `dropped` was read.
  bool ReplyLost(std::uint64_t dropped) const;

  TLinkTiming timing_;
  std::function<TCommSetupView*()> setupForm_;
  PortOpener openPort_;
  std::unique_ptr<TSerialPort> serial_;
  std::unique_ptr<TTcpLink> tcp_;
  TBuff rxBuffer_;
  int wakeFd_ = -1;  // readable after WakeInputWait
  QTimer* keepAliveTimer_ = nullptr;
  QEventLoop* guiWait_ = nullptr;  // GUI thread only
  std::mutex exchangeLock_;
  int exchanges_ = 0;
  std::atomic<bool> keepAlive_{false};  // the keep-alive timer runs
  // When the last exchange off the GUI thread ended: the keep-alive's
  // period counts from it.
  std::atomic<Clock::rep> exchangeEnd_{0};
  // The thread of an OwnWatch, how deep, and the socket it watches (that
  // thread's alone).
  std::atomic<std::thread::id> watcher_{};
  int watchDepth_ = 0;
  TAsyncSocket* watched_ = nullptr;
  std::mutex portLock_;
  std::atomic<int> busy_{0};
  std::atomic<bool> lost_{false};
  std::atomic<bool> closePending_{false};
  // Counts the TCP connections made and let go of: each open and each
  // close moves it on.
  std::atomic<std::uint64_t> connection_{0};

  friend class TTcpLink;
};
