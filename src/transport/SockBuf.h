#pragma once

#include <cstddef>
#include <memory>

// One chunk of a socket's send queue: bytes written at the end, sent bytes
// taken from the front.
class TBuffer {
 public:
  explicit TBuffer(int Size);
  virtual ~TBuffer();
  TBuffer(const TBuffer&) = delete;
  TBuffer& operator=(const TBuffer&) = delete;

  void SetBufSize(int Size);
  int Write(const void* Source, int Len);
  // The unsent bytes, or nullptr with Len 0.
  const char* Peek(int& Len) const;
  int Remove(int Len);

  int Capacity() const { return FCapacity; }
  int WritePos() const { return FWritePos; }
  int ReadPos() const { return FReadPos; }

 private:
  std::unique_ptr<char[]> Data;
  int FCapacity = 0;
  int FWritePos = 0;
  int FReadPos = 0;
};
