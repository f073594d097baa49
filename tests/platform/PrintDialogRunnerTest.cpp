#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPagedPaintDevice>
#include <QTimer>

#include "platform/forms/PrintDialogRunner.h"

namespace {

// The print dialog comes up under its name; cancelling it gives no printer.
TEST(PrintDialogRunner, CancelGivesNoPrinter) {
  QString shown;
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [&shown, timer] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    shown = dialog->objectName();
    dialog->reject();
  });
  timer->start();
  kvx::TPrintDialogRunner runner(nullptr);
  EXPECT_EQ(runner.ChoosePrinter(QStringLiteral("VARNEL"), 600), nullptr);
  EXPECT_EQ(shown, QStringLiteral("PrintDialog1"));
}

}  // namespace
