#pragma once

#include "platform/PrintRunner.h"

class QWidget;

namespace kvx {

// The system's print dialog (`PrintDialog1`) over a printer; a print to a file is a TPdfFileJob.
class TPrintDialogRunner : public TPrintRunner {
 public:
  explicit TPrintDialogRunner(QWidget* parent) : parent_(parent) {}

  std::unique_ptr<TPrintJob> ChoosePrinter(const QString& jobTitle, int resolution,
                                           const QString& proposedFile) override;

 private:
  QWidget* parent_;
};

}  // namespace kvx
