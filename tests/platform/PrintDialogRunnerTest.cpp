#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <string>
#include <utility>

#include "platform/LateLibrary.h"
#include "platform/forms/PrintDialogRunner.h"
#include "support/FileBytes.h"
#include "support/FormTest.h"
#include "support/QtPrint.h"

namespace {

// While alive, notes each library said to be missing, as "<use> [<kind>] <library>", once Take has run
// the GUI thread's posted calls; Take gives them a line each.
class MissingLibraries {
 public:
  MissingLibraries()
      : previous_(kvx::SetMissingLibraryHandler([this](const kvx::TMissingLibrary& m) {
          const QString use =
              m.Use == kvx::TLibraryUse::Printing ? QStringLiteral("Printing") : QStringLiteral("other");
          told_ << QStringLiteral("%1 [%2] %3").arg(use, m.Kind, m.Library);
        })) {}
  ~MissingLibraries() { kvx::SetMissingLibraryHandler(std::move(previous_)); }

  std::string Take() {
    QCoreApplication::sendPostedEvents();
    return std::exchange(told_, {}).join(u'\n').toStdString();
  }

 private:
  QStringList told_;
  kvx::MissingLibraryHandler previous_;
};

// The print dialog comes up under its name; cancelling it gives no printer.
TEST(PrintDialogRunner, CancelGivesNoPrinter) {
  QString shown;
  kvx::test::WhenModal<QDialog>([&shown](QDialog& dialog) {
    shown = dialog.objectName();
    dialog.reject();
  });
  kvx::TPrintDialogRunner runner(nullptr, QStringLiteral(KVX_PRINT_LIB));
  EXPECT_EQ(runner.ChoosePrinter(QStringLiteral("VARNEL"), 600, QString()), nullptr);
  EXPECT_EQ(shown, QStringLiteral("PrintDialog1"));
}

// The dialog offers the proposed file, not a folder; the print to it reaches the file once finished.
TEST(PrintDialogRunner, OffersTheProposedFileAndPrintsToIt) {
  QTemporaryDir dir;
  const QString proposed = dir.filePath("door.pdf");
  QString offered;
  kvx::test::WhenModal<QDialog>([&offered](QDialog& dialog) {
    // The print to a file, also where the system has printers.
    auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers"));
    ASSERT_NE(printers, nullptr);
    printers->setCurrentIndex(printers->count() - 1);
    auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_NE(file, nullptr);
    offered = file->text();
    dialog.accept();
  });
  kvx::TPrintDialogRunner runner(nullptr, QStringLiteral(KVX_PRINT_LIB));
  const std::unique_ptr<kvx::TPrintJob> job = runner.ChoosePrinter(QStringLiteral("VARNEL"), 600, proposed);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(offered, proposed);
  EXPECT_EQ(job->Target(), proposed);
  EXPECT_EQ(job->Device().logicalDpiX(), 600);
  QPainter painter;
  ASSERT_TRUE(painter.begin(&job->Device()));
  painter.drawText(300, 300, QStringLiteral("door"));
  ASSERT_TRUE(painter.end());
  EXPECT_FALSE(QFile::exists(proposed));
  EXPECT_TRUE(job->Finish());
  EXPECT_TRUE(kvx::test::ReadBytes(proposed).startsWith("%PDF"));
}

// Without its library no dialog comes up: each print gives no job and says which library printing
// lacks. The library is looked at once a run: one that turns up later at a path that failed stays unused.
TEST(PrintDialogRunner, WithoutItsLibraryEachPrintGivesNoJobAndNamesIt) {
  QTemporaryDir dir;
  const QString text = dir.filePath("libtext.so");
  kvx::test::WriteBytes(text, "not a library\n");
  const QString later = dir.filePath("libkvprint.so");
  const struct {
    const char* name;
    QString library;
  } cases[] = {
      {"no file", later},
      {"a file that is not a library", text},
      {"a library without the dialog's entry", QStringLiteral(KVX_NOT_PRINT_LIB)},
  };
  bool dialogShown = false;
  QTimer anyDialog;
  QObject::connect(&anyDialog, &QTimer::timeout, [&dialogShown] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      dialogShown = true;
      dialog->close();
    }
  });
  anyDialog.start(5);
  MissingLibraries missing;
  const auto print = [](const QString& library) {
    return kvx::TPrintDialogRunner(nullptr, library).ChoosePrinter(QStringLiteral("VARNEL"), 600, QString());
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(print(c.library), nullptr);
      EXPECT_EQ(missing.Take(), ("Printing [] " + c.library).toStdString()) << attempt;
    }
  }
  ASSERT_TRUE(QFile::copy(QStringLiteral(KVX_PRINT_LIB), later));
  EXPECT_EQ(print(later), nullptr);
  EXPECT_EQ(missing.Take(), ("Printing [] " + later).toStdString());
  EXPECT_FALSE(dialogShown);
}

}  // namespace
