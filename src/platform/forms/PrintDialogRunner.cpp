#include "platform/forms/PrintDialogRunner.h"

#include <QPrintDialog>
#include <QPrinter>

namespace kvx {

std::unique_ptr<QPagedPaintDevice> TPrintDialogRunner::ChoosePrinter(const QString& jobTitle,
                                                                     int resolution) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(jobTitle);
  QPrintDialog dialog(printer.get(), parent_);
  dialog.setObjectName(QStringLiteral("PrintDialog1"));
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  // After the dialog: choosing another printer sets the printer's own resolution again.
  printer->setResolution(resolution);
  return printer;
}

}  // namespace kvx
