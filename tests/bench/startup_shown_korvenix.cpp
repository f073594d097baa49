// The program's start as its main does it, ending when the main window has
// painted, or with KVX_SHOWN_PANEL set when the start panel has. Argument:
// the program folder.
#include <QApplication>

#include "ShownExit.h"
#include "app/forms/Program.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvenix"));
  QApplication::setQuitOnLastWindowClosed(false);
  TProgram program(QString::fromLocal8Bit(argv[1]), {});
  ShownExit shown;
  if (qEnvironmentVariableIsSet("KVX_SHOWN_PANEL"))
    program.WelcomeForm.WhenMade([&shown](TWelcomeForm& panel) { panel.installEventFilter(&shown); });
  else
    program.MainForm.installEventFilter(&shown);
  program.MainForm.show();
  return app.exec();
}
