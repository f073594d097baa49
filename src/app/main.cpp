#include <QApplication>
#include <QMainWindow>

#include "platform/gui/QtMessageBox.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvenix"));
  kvx::InstallQtMessageHandler();
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Korvenix"));
  window.show();
  return app.exec();
}
