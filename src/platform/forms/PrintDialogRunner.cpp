#include "platform/forms/PrintDialogRunner.h"

#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include "platform/PdfFileJob.h"
#include "platform/kvprint/kvprint.h"

namespace kvx {

namespace {

QString ProgramFolderLibrary() {
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  return QFileInfo(exe).absolutePath() + QStringLiteral("/libkvprint.so");
}

// Loaded once a run and kept: a printer job's code stays with it.
TChoosePrinter Loaded(const QString& path) {
  static QHash<QString, TChoosePrinter> loaded;
  if (const auto found = loaded.constFind(path); found != loaded.cend()) return *found;
  TChoosePrinter choose = nullptr;
  if (void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL))
    choose = reinterpret_cast<TChoosePrinter>(dlsym(handle, "kvp_ChoosePrinter"));
  if (!choose) {
    const char* error = dlerror();
    qCritical("The print dialog cannot be shown: %s", error ? error : "no kvp_ChoosePrinter");
  }
  loaded.insert(path, choose);
  return choose;
}

}  // namespace

std::unique_ptr<TPrintJob> TPrintDialogRunner::ChoosePrinter(const QString& jobTitle, int resolution,
                                                             const QString& proposedFile) {
  const TChoosePrinter choose = Loaded(library_.isEmpty() ? ProgramFolderLibrary() : library_);
  if (!choose) return nullptr;
  TPrinterChoice choice;
  choose(parent_, jobTitle, resolution, proposedFile, choice);
  if (choice.Printer) return std::unique_ptr<TPrintJob>(choice.Printer);
  if (!choice.PdfFile.isEmpty())
    return std::make_unique<TPdfFileJob>(choice.PdfFile, jobTitle, resolution, choice.Layout);
  return nullptr;
}

}  // namespace kvx
