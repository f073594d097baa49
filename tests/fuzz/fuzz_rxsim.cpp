// The simulator's receiver fed arbitrary bytes under arbitrary faults: it
// must neither crash nor answer more than its echo and answers allow.
#include <cstddef>
#include <cstdint>

#include "rxsim/RxSimEngine.h"

using namespace kvx::rxsim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  Device device;
  // Byte 0 picks up to three faults, byte 1 their frames, byte 2 the parameter.
  for (int i = 0; i < 3; ++i) {
    Fault f;
    const int kinds[] = {data[0] % 10, data[0] / 10 % 10, data[0] * 7 % 10};
    f.kind = static_cast<FaultKind>(kinds[i]);
    f.firstFrame = 1 + ((data[1] >> (2 * i)) & 3);
    f.lastFrame = f.firstFrame + (data[1] >> 6);
    f.param = static_cast<int>(data[2]) - 16;
    device.AddFault(f);
  }
  Protocol protocol(device, 1, "fuzz");
  OutQueue out;
  double now = 0;
  std::size_t seen = 0;  // queue entries already looked at
  for (std::size_t i = 3; i < size; ++i) {
    if (data[i] == 0xFE) {  // a pause long enough to end a frame
      now += 2;
      protocol.Tick(now);
      continue;
    }
    protocol.Input(data[i], now, out);
    now += 0.001;
    for (; seen < out.size(); ++seen)
      if (out[seen] == kActionMute || out[seen] == kActionDrop) device.silent = true;
    if (out.size() > (1u << 20)) {
      out.clear();
      seen = 0;
    }
  }
  if (device.Memory().size() != static_cast<std::size_t>(kMemorySize)) __builtin_trap();
  return 0;
}
