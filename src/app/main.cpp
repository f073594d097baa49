#include <QApplication>

#include "app/forms/Program.h"
#include "platform/forms/QtMessageBox.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvenix"));
  // The main window's close ends the run.
  QApplication::setQuitOnLastWindowClosed(false);
  kvx::InstallQtMessageHandler();

  TProgram program(QCoreApplication::applicationDirPath(), QCoreApplication::arguments().mid(1));
  program.MainForm.show();
  return app.exec();
}
