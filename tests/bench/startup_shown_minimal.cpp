// A minimal Qt Widgets program: a main window with a menu, shown, ending when
// it has painted.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include "ShownExit.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.menuBar()->addMenu(QStringLiteral("File"));
  window.resize(710, 550);
  ShownExit shown;
  window.installEventFilter(&shown);
  window.show();
  return app.exec();
}
