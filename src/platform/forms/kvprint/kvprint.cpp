#include "platform/forms/kvprint/kvprint.h"

#include <QPrintDialog>
#include <QPrinter>
#include <memory>

namespace {

// A job on a printer of the system: its spooler takes the document when the painter ends.
class PrinterJob : public kvx::TPrintJob {
 public:
  explicit PrinterJob(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {}
  QPagedPaintDevice& Device() override { return *printer_; }
  bool Finish() override { return true; }
  QString Target() const override { return printer_->printerName(); }

 private:
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void kvp_ChoosePrinter(QWidget* parent,
                                                                         const QString& jobTitle,
                                                                         int resolution,
                                                                         const QString& proposedFile,
                                                                         TPrinterChoice& choice) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setDocName(jobTitle);
  // Without a name the dialog offers a folder as the file. A name ending in ".pdf" also chooses the PDF
  // "printer", which must stay the dialog's own choice.
  const QPrinter::OutputFormat format = printer->outputFormat();
  printer->setOutputFileName(proposedFile);
  printer->setOutputFormat(format);
  QPrintDialog dialog(printer.get(), parent);
  dialog.setObjectName(QStringLiteral("PrintDialog1"));
  if (dialog.exec() != QDialog::Accepted) return;
  if (printer->outputFormat() == QPrinter::PdfFormat) {
    choice.PdfFile = printer->outputFileName();
    choice.Layout = printer->pageLayout();
    return;
  }
  // After the dialog: choosing another printer sets the printer's own resolution again.
  printer->setResolution(resolution);
  choice.Printer = new PrinterJob(std::move(printer));
}
