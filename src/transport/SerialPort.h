#pragma once

#include <cstddef>
#include <cstdint>

// A serial line as the receiver link moves bytes over it: TSerial on a
// device, or a line that tests and fuzzers answer from memory.
class TSerialPort {
 public:
  virtual ~TSerialPort() = default;

  // A descriptor that becomes readable when input arrives, for a
  // QSocketNotifier; -1 when there is none.
  virtual int Handle() const = 0;
  virtual bool ReadByte(std::uint8_t& byte) = 0;
  virtual bool Write(const std::uint8_t* bytes, std::size_t count) = 0;
  // Waits at most `timeoutMs` until a byte can be read; `wanted`: the bytes
  // due one after another, this one included.
  virtual bool WaitForInput(int timeoutMs, int wanted = 1) = 0;
  virtual std::uint32_t GetInQueueCount() = 0;
  virtual void PurgeInput() = 0;
  virtual void PurgeOutput() = 0;
  virtual void SetDTR(bool on) = 0;
  virtual void SetRTS(bool on) = 0;
  // The line has gone (the device was removed, the other end of a
  // pseudo-terminal closed): nothing passes any more.
  virtual bool HungUp() const = 0;
};
