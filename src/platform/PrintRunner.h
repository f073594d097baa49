#pragma once

#include <QString>
#include <memory>

class QPagedPaintDevice;

namespace kvx {

// The print dialog: the chosen printer, set up for one job at `resolution` dots per inch, or nothing
// when the user cancelled. The job is printed when the device is painted and released.
class TPrintRunner {
 public:
  virtual ~TPrintRunner() = default;
  virtual std::unique_ptr<QPagedPaintDevice> ChoosePrinter(const QString& jobTitle, int resolution) = 0;
};

}  // namespace kvx
