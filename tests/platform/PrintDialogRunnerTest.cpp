#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/forms/PrintDialogRunner.h"
#include "support/FileBytes.h"
#include "support/FormTest.h"
#include "support/QtPrint.h"

namespace {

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

}  // namespace
