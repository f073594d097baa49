#pragma once

#include <QString>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "transport/SerialPace.h"
#include "transport/SerialPort.h"

// A port that cannot be opened or cannot take the line settings.
class TSerialException : public std::runtime_error {
 public:
  explicit TSerialException(const QString& message);
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

namespace kvx {

// "COM3" for port 3.
QString PortName(int port);
// The device behind a port number: the key COMn of section [SerialPorts] of
// the settings file when it names one, else COM1-8 /dev/ttyS0-7,
// COM9-24 /dev/ttyUSB0-15, COM25-32 /dev/ttyACM0-7. Empty when there is none.
QString PortDevicePath(int port);

}  // namespace kvx

// True when the port can be opened now: false for a port that anyone holds,
// this process included. Never raises.
bool PortExists(int port);

// One serial port, opened exclusively at one baud rate, raw 8N1 without flow
// control, moving single bytes. What the line holds is taken in one read and
// handed out byte by byte. Not thread-safe; one thread at a time.
class TSerial : public TSerialPort {
 public:
  // Longest waits of one ReadByte and one WriteByte.
  static constexpr int kReadTimeoutMs = 1000 + 100;
  static constexpr int kWriteTimeoutMs = 100 + 2;

  // Opens the port, applies the line settings, checks that the driver took
  // them, and leaves DTR and RTS low. Raises TSerialException
  // ("Port COMn není k dispozici") when any of it fails; nothing stays open.
  TSerial(int port, int baudRate);
  ~TSerial() override;
  TSerial(const TSerial&) = delete;
  TSerial& operator=(const TSerial&) = delete;

  // The open file descriptor, e.g. for a QSocketNotifier.
  int Handle() const override { return handle_; }
  // The rate as the driver reports it after the open.
  unsigned BaudRate() const { return baudRate_; }

  bool ReadByte(std::uint8_t& byte) override;
  bool WriteByte(std::uint8_t byte);
  // The bytes in order, as WriteByte would write them one by one, in as few
  // writes as the driver takes; each byte within WriteByte's time.
  bool Write(const std::uint8_t* bytes, std::size_t count) override;
  // Waits at most `timeoutMs` until a byte can be read, sleeping meanwhile.
  // A line that hung up never becomes readable. When `wanted` bytes are
  // due one after another and none has come, it first sleeps the time the
  // line needs to carry them (kBatch at most, never past the time-out), so
  // that one wake-up and one read take them all; when still none came, the
  // first one's arrival is followed by such a sleep for those not come with
  // it. A line whose replies end later than its rate says is waited for
  // that much longer, as the earlier replies showed it; a reply still a few
  // bytes short then is taken, and its last byte waited for as it arrives.
  // A read is made only when there is something to read.
  bool WaitForInput(int timeoutMs, int wanted = 1) override;
  // Half the terminal's 4 KiB input buffer: the driver never has to hold
  // more than it can while the reader sleeps.
  static constexpr int kBatch = 2048;

  // Bytes that can be read at once: those taken from the line already, or
  // when there are none, what the line holds now (read only when there is
  // something to read).
  std::uint32_t GetInQueueCount() override;
  void PurgeInput() override;
  void PurgeOutput() override;
  // Modem-line calls that the device refuses are ignored.
  void SetDTR(bool on) override;
  void SetRTS(bool on) override;
  // Seen on a read, a write or a wait; stays set.
  bool HungUp() const override { return hungUp_; }

 private:
  void Close();
  // One read of what the line holds into the empty buffer; false when it
  // gave nothing.
  bool Fill();
  // One read of what the line holds after what the buffer has.
  bool Append();
  // The bytes the terminal holds; false when it cannot say (hung up).
  bool Queued(int& count) const;
  // Waits for `events` until the deadline; true when the line reports them.
  bool PollUntil(short events, std::chrono::steady_clock::time_point deadline);
  std::size_t Buffered() const { return inEnd_ - inNext_; }
  int handle_ = -1;
  unsigned baudRate_ = 0;
  // The rate's byte time and the lag the replies showed.
  kvx::SerialPace pace_{std::chrono::nanoseconds::zero()};
  bool exclusive_ = false;
  bool hungUp_ = false;
  std::array<std::uint8_t, 4096> in_{};
  std::size_t inNext_ = 0;
  std::size_t inEnd_ = 0;
};
