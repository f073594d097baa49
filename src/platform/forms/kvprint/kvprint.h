#pragma once

#include <QPageLayout>
#include <QString>
#include <type_traits>

#include "platform/PrintJob.h"

class QWidget;

// The print dialog's library, loaded at the first print so that Qt's print support does not delay the
// start. Only kvp_ names are exported.
struct TPrinterChoice {
  // A printer of the system, set up for the job and then the caller's to delete; null when the dialog
  // was cancelled or chose a file.
  kvx::TPrintJob* Printer = nullptr;
  // The PDF file chosen instead of a printer, with the page it chose.
  QString PdfFile;
  QPageLayout Layout;
};

// Shows the print dialog (`PrintDialog1`) for a job at `resolution` dots per inch, offering
// `proposedFile` for a print to a file.
using TChoosePrinter = void (*)(QWidget* parent, const QString& jobTitle, int resolution,
                                const QString& proposedFile, TPrinterChoice& choice);

extern "C" void kvp_ChoosePrinter(QWidget* parent, const QString& jobTitle, int resolution,
                                  const QString& proposedFile, TPrinterChoice& choice);
static_assert(std::is_same_v<decltype(&kvp_ChoosePrinter), TChoosePrinter>);
