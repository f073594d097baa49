/*
 * A byte buffer of fixed capacity: Write appends after write_pos_, and Peek and Remove consume
 * from read_pos_. It never wraps around; once drained, both positions return to zero.
 */
#include "transport/SockBuf.h"

#include <algorithm>
#include <cstring>

TBuffer::TBuffer(int Size) { SetBufSize(Size); }

TBuffer::~TBuffer() = default;

void TBuffer::SetBufSize(int Size) {
  if (Size <= 0) Size = 1514;
  const bool holdsData = write_pos_ != read_pos_;
  // Never cut the bytes already written.
  if (holdsData) Size = std::max(Size, write_pos_);
  if (Size == capacity_) return;
  std::unique_ptr<char[]> block(new char[static_cast<size_t>(Size)]);
  if (holdsData) std::memcpy(block.get(), data_.get(), static_cast<size_t>(write_pos_));
  data_ = std::move(block);
  capacity_ = Size;
}

int TBuffer::Write(const void* Source, int Len) {
  // Writes only what fits: with capacity 1514 and write_pos_ 1500, a Len of 100 copies 14 bytes
  // and returns 14.
  int n = std::min(Len, capacity_ - write_pos_);
  if (n <= 0 || !Source) return 0;
  std::memcpy(data_.get() + write_pos_, Source, static_cast<size_t>(n));
  write_pos_ += n;
  return n;
}

const char* TBuffer::Peek(int& Len) const {
  if (write_pos_ > read_pos_) {
    Len = write_pos_ - read_pos_;
    return data_.get() + read_pos_;
  }
  Len = 0;
  return nullptr;
}

int TBuffer::Remove(int Len) {
  int n = std::min(std::max(Len, 0), write_pos_ - read_pos_);
  read_pos_ += n;
  // Resetting once drained lets later writes use the whole capacity again.
  if (read_pos_ >= write_pos_) {
    read_pos_ = 0;
    write_pos_ = 0;
  }
  return n;
}
