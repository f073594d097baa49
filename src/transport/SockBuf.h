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

  int Capacity() const { return capacity_; }
  int WritePos() const { return write_pos_; }
  int ReadPos() const { return read_pos_; }

 private:
  std::unique_ptr<char[]> data_;
  int capacity_ = 0;
  int write_pos_ = 0;
  int read_pos_ = 0;
};
