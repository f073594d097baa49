#pragma once

#include <QString>

class QPagedPaintDevice;

namespace kvx {

// One print job on the printer or file chosen in the print dialog: painted on Device, then finished.
class TPrintJob {
 public:
  virtual ~TPrintJob() = default;
  virtual QPagedPaintDevice& Device() = 0;
  // After the painter has ended well: false when the document did not reach its printer or file whole.
  virtual bool Finish() = 0;
  // What a failure names: the output file, or the printer.
  virtual QString Target() const = 0;
};

}  // namespace kvx
