#include "platform/forms/PrintDialogRunner.h"

#include <QPrintDialog>
#include <QPrinter>

#include "platform/PdfFileJob.h"

namespace kvx {

namespace {

// A job on a printer of the system: its spooler takes the document when the painter ends.
class PrinterJob : public TPrintJob {
 public:
  explicit PrinterJob(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}
  QPagedPaintDevice& Device() override { return *printer_; }
  bool Finish() override { return true; }
  QString Target() const override { return printer_->printerName(); }

 private:
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace

std::unique_ptr<TPrintJob> TPrintDialogRunner::ChoosePrinter(const QString& jobTitle, int resolution,
                                                             const QString& proposedFile) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(jobTitle);
  // Without a name the dialog offers a folder as the file. A name ending in ".pdf" also chooses the PDF
  // "printer", which must stay the dialog's own choice.
  const QPrinter::OutputFormat format = printer->outputFormat();
  printer->setOutputFileName(proposedFile);
  printer->setOutputFormat(format);
  QPrintDialog dialog(printer.get(), parent_);
  dialog.setObjectName(QStringLiteral("PrintDialog1"));
  if (dialog.exec() != QDialog::Accepted) return nullptr;
  if (printer->outputFormat() == QPrinter::PdfFormat)
    return std::make_unique<TPdfFileJob>(printer->outputFileName(), jobTitle, resolution,
                                         printer->pageLayout());
  // After the dialog: choosing another printer sets the printer's own resolution again.
  printer->setResolution(resolution);
  return std::make_unique<PrinterJob>(std::move(printer));
}

}  // namespace kvx
