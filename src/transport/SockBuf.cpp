#include "transport/SockBuf.h"

#include <algorithm>
#include <cstring>

TBuffer::TBuffer(int Size) { SetBufSize(Size); }

TBuffer::~TBuffer() = default;

void TBuffer::SetBufSize(int Size) {
  if (Size <= 0) Size = 1514;
  const bool holdsData = FWritePos != FReadPos;
  // Never cut the bytes already written.
  if (holdsData) Size = std::max(Size, FWritePos);
  if (Size == FCapacity) return;
  std::unique_ptr<char[]> block(new char[static_cast<size_t>(Size)]);
  if (holdsData) std::memcpy(block.get(), Data.get(), static_cast<size_t>(FWritePos));
  Data = std::move(block);
  FCapacity = Size;
}

int TBuffer::Write(const void* Source, int Len) {
  int n = std::min(Len, FCapacity - FWritePos);
  if (n <= 0 || !Source) return 0;
  std::memcpy(Data.get() + FWritePos, Source, static_cast<size_t>(n));
  FWritePos += n;
  return n;
}

const char* TBuffer::Peek(int& Len) const {
  if (FWritePos > FReadPos) {
    Len = FWritePos - FReadPos;
    return Data.get() + FReadPos;
  }
  Len = 0;
  return nullptr;
}

int TBuffer::Remove(int Len) {
  int n = std::min(std::max(Len, 0), FWritePos - FReadPos);
  FReadPos += n;
  if (FReadPos >= FWritePos) {
    FReadPos = 0;
    FWritePos = 0;
  }
  return n;
}
