#include "link/ReplyScan.h"

#include <algorithm>

namespace kvx {

bool TReplyScan::Take(const std::uint8_t* bytes, qsizetype count) {
  for (qsizetype i = 0; i < count && WantsMore(); ++i) {
    const std::uint8_t byte = bytes[i];
    ++taken_;
    if (kept_ == 0) {
      if (byte != ':') continue;
      // Room for all the reply keeps: its count, nor more than it takes.
      reply_.resize(std::clamp<qsizetype>(count_, 1, kMostBytes));
    } else if (drop_ && (byte == 'U' || byte == 'R')) {
      continue;
    }
    reply_.data()[kept_++] = static_cast<char>(byte);
  }
  return WantsMore();
}

int TReplyScan::Wants() const {
  if (Result() == 0 || taken_ >= kMostBytes) return 0;
  return std::min(Owed(), kMostBytes - taken_);
}

}  // namespace kvx
