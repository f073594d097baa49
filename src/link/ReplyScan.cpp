#include "link/ReplyScan.h"

namespace kvx {

bool TReplyScan::Take(std::uint8_t byte) {
  if (Result() == 0 || taken_ >= kMostBytes) return false;
  ++taken_;
  if (reply_.isEmpty()) {
    if (byte == ':') reply_.append(':');
  } else if (!(drop_ && (byte == 'U' || byte == 'R'))) {
    reply_.append(static_cast<char>(byte));
  }
  return Result() != 0 && taken_ < kMostBytes;
}

int TReplyScan::Result() const {
  if (reply_.isEmpty()) return 1;
  return reply_.size() >= count_ ? 0 : 2;
}

}  // namespace kvx
