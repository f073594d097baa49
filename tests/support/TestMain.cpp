#include <gtest/gtest.h>

#include <QApplication>

// Every test executable runs with a (headless) application object, so that
// code with timers, events and windows can be tested alike.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
