// The program's start as its main does it, ending when the main window has
// painted. Argument: the program folder.
#include <QApplication>

#include "ShownExit.h"
#include "app/forms/Program.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvenix"));
  QApplication::setQuitOnLastWindowClosed(false);
  TProgram program(QString::fromLocal8Bit(argv[1]), {});
  ShownExit shown;
  program.MainForm.installEventFilter(&shown);
  program.MainForm.show();
  return app.exec();
}
