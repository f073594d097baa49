// The simulator's description and fault texts of any content: a refused
// text says why, a taken one gives a layout the simulator can serve.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rxsim/RxSimEngine.h"

using namespace kvx::rxsim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  Device device;
  std::string error;
  if (device.LoadDescriptionText(text, &error)) {
    const Layout& l = device.GetLayout();
    if (l.memoryStart > l.memoryEnd || l.eraseBlock <= 0 || l.recordSize <= 0) std::abort();
    if (device.Memory().size() != static_cast<std::size_t>(kMemorySize)) std::abort();
    (void)device.RecordImage();
  } else if (error.empty()) {
    std::abort();
  }

  // Every line as a fault.
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    Fault f;
    error.clear();
    if (ParseFault(text.substr(start, end - start), &f, &error)) {
      if (f.firstFrame > f.lastFrame || FaultName(f.kind).empty()) std::abort();
    } else if (error.empty()) {
      std::abort();
    }
    start = end + 1;
  }

  (void)RxDefRecordSize(text, "MK1TRA-S");
  return 0;
}
