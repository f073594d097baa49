#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

namespace {

QtMessageHandler qtHandler = nullptr;

// The offscreen platform has no window manager and says so whenever a window
// asks for one ("This plugin does not support raise()"); that tells nothing
// of the code under test and would stand before every failure.
void DropPlatformNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("This plugin does not support "))) return;
  qtHandler(type, context, message);
}

}  // namespace

// Every test executable runs with a (headless) application object, so that
// code with timers, events and windows can be tested alike.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Without a runtime folder Qt warns at the start of every test process, and
  // so before every failure ctest shows. A private one (0700), gone at the end.
  std::optional<QTemporaryDir> runtimeDir;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    runtimeDir.emplace();
    if (runtimeDir->isValid()) qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir->path()));
  }
  qtHandler = qInstallMessageHandler(DropPlatformNotices);
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
