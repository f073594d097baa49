#include "link/ReplyScan.h"

#include <algorithm>
#include <cstring>

namespace kvx {

bool TReplyScan::Take(const std::uint8_t* bytes, qsizetype count) {
  const std::uint8_t* p = bytes;
  const std::uint8_t* const end = bytes + std::max<qsizetype>(count, 0);
  // Looked up once a call, not once a byte (each look checks for sharing).
  char* out = kept_ > 0 ? reply_.data() : nullptr;
  while (p < end && WantsMore()) {
    // Never a byte past the bound, however many came.
    const std::uint8_t* const stop = p + std::min<qsizetype>(end - p, kMostBytes - taken_);
    if (kept_ == 0) {
      const auto* colon =
          static_cast<const std::uint8_t*>(std::memchr(p, ':', static_cast<std::size_t>(stop - p)));
      if (!colon) {
        taken_ += static_cast<int>(stop - p);
        p = stop;
        continue;
      }
      taken_ += static_cast<int>(colon - p) + 1;
      p = colon + 1;
      // Room for all the reply keeps: its count, nor more than it takes.
      reply_.resize(std::clamp<qsizetype>(count_, 1, kMostBytes));
      out = reply_.data();
      out[kept_++] = ':';
      continue;
    }
    for (; p < stop && kept_ < count_; ++p) {
      ++taken_;
      if (drop_ && (*p == 'U' || *p == 'R')) continue;
      out[kept_++] = static_cast<char>(*p);
    }
  }
  return WantsMore();
}

int TReplyScan::Wants() const {
  if (Result() == 0 || taken_ >= kMostBytes) return 0;
  return std::min(Owed(), kMostBytes - taken_);
}

}  // namespace kvx
