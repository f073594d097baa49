#include "platform/forms/PrintDialogRunner.h"

#include <QFile>
#include <QHash>

#include "platform/LateLibrary.h"
#include "platform/PdfFileJob.h"
#include "platform/forms/kvprint/kvprint.h"

namespace kvx {

namespace {

// Loaded at most once a run, a failed load too: a printer job's code stays with it, and each print after
// a failure gives no job at once.
TChoosePrinter Loaded(const QString& path) {
  static QHash<QString, TChoosePrinter> loaded;
  if (const auto found = loaded.constFind(path); found != loaded.cend()) return *found;
  LateLibrary library(QFile::encodeName(path).constData());
  TChoosePrinter choose = nullptr;
  library.Bind("kvp_ChoosePrinter", choose);
  loaded.insert(path, choose);
  return choose;
}

}  // namespace

std::unique_ptr<TPrintJob> TPrintDialogRunner::ChoosePrinter(const QString& jobTitle, int resolution,
                                                             const QString& proposedFile) {
  const QString path = library_.isEmpty() ? ProgramFolderFile(QStringLiteral("libkvprint.so")) : library_;
  const TChoosePrinter choose = Loaded(path);
  if (!choose) {
    ReportMissingLibrary({path, QString(), TLibraryUse::Printing});
    return nullptr;
  }
  TPrinterChoice choice;
  choose(parent_, jobTitle, resolution, proposedFile, choice);
  if (choice.Printer) return std::unique_ptr<TPrintJob>(choice.Printer);
  if (!choice.PdfFile.isEmpty())
    return std::make_unique<TPdfFileJob>(choice.PdfFile, jobTitle, resolution, choice.Layout);
  return nullptr;
}

}  // namespace kvx
