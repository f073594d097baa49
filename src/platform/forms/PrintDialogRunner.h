#pragma once

#include "platform/PrintRunner.h"

class QWidget;

namespace kvx {

// The system's print dialog (`PrintDialog1`) over a printer.
class TPrintDialogRunner : public TPrintRunner {
 public:
  explicit TPrintDialogRunner(QWidget* parent) : parent_(parent) {}

  std::unique_ptr<QPagedPaintDevice> ChoosePrinter(const QString& jobTitle, int resolution) override;

 private:
  QWidget* parent_;
};

}  // namespace kvx
