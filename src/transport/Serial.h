#pragma once

#include <QString>
#include <cstdint>
#include <stdexcept>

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
// control, moving single bytes. Not thread-safe; one thread at a time.
class TSerial {
 public:
  // Longest waits of one ReadByte and one WriteByte.
  static constexpr int kReadTimeoutMs = 1000 + 100;
  static constexpr int kWriteTimeoutMs = 100 + 2;

  // Opens the port, applies the line settings, checks that the driver took
  // them, and leaves DTR and RTS low. Raises TSerialException
  // ("Port COMn není k dispozici") when any of it fails; nothing stays open.
  TSerial(int port, int baudRate);
  ~TSerial();
  TSerial(const TSerial&) = delete;
  TSerial& operator=(const TSerial&) = delete;

  // The open file descriptor, e.g. for a QSocketNotifier.
  int Handle() const { return handle_; }
  // The rate as the driver reports it after the open.
  unsigned BaudRate() const { return baudRate_; }

  bool ReadByte(std::uint8_t& byte);
  bool WriteByte(std::uint8_t byte);
  // Waits at most `timeoutMs` until a byte can be read, sleeping meanwhile.
  // A line that hung up never becomes readable.
  bool WaitForInput(int timeoutMs);

  std::uint32_t GetInQueueCount() const;
  void PurgeInput();
  void PurgeOutput();
  // Modem-line calls that the device refuses are ignored.
  void SetDTR(bool on);
  void SetRTS(bool on);

 private:
  void Close();

  int handle_ = -1;
  unsigned baudRate_ = 0;
  bool exclusive_ = false;
};
