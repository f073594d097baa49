#pragma once

#include <QString>

#include "platform/PrintRunner.h"

class QWidget;

namespace kvx {

// The system's print dialog (`PrintDialog1`) over a printer; a print to a file is a TPdfFileJob. The
// dialog lives in the print library (libkvprint.so, the program folder's unless `library` names
// another), loaded at the first print. Without it every print gives no job and says so
// (ReportMissingLibrary, for printing).
class TPrintDialogRunner : public TPrintRunner {
 public:
  explicit TPrintDialogRunner(QWidget* parent, QString library = {})
      : parent_(parent), library_(std::move(library)) {}

  std::unique_ptr<TPrintJob> ChoosePrinter(const QString& jobTitle, int resolution,
                                           const QString& proposedFile) override;

 private:
  QWidget* parent_;
  QString library_;
};

}  // namespace kvx
