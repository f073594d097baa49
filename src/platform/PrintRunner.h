#pragma once

#include <QString>
#include <memory>

#include "platform/PrintJob.h"

namespace kvx {

// The print dialog: the chosen printer or file, set up for one job at `resolution` dots per inch, or
// nothing when the user cancelled. `proposedFile` is what the dialog offers for a print to a file.
class TPrintRunner {
 public:
  virtual ~TPrintRunner() = default;
  virtual std::unique_ptr<TPrintJob> ChoosePrinter(const QString& jobTitle, int resolution,
                                                   const QString& proposedFile) = 0;
};

}  // namespace kvx
