#include <QApplication>
#include <QMainWindow>

#include "app/LanguageFile.h"
#include "platform/PopisType.h"
#include "platform/forms/QtMessageBox.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Korvenix"));
  kvx::InstallQtMessageHandler();

  const QString appDir = QCoreApplication::applicationDirPath();
  PopisType languageTable;
  // Each failed load has already told the user why.
  if (!LoadStartLanguage(appDir, QLatin1String(kDefaultLanguage), languageTable)) return 1;

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Korvenix"));
  window.show();
  return app.exec();
}
