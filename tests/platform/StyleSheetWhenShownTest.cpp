#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/forms/StyleSheetWhenShown.h"

namespace {

const QString kRed = QStringLiteral("color: red;");

QColor TextColour(QLabel& label) {
  label.ensurePolished();
  return label.palette().color(QPalette::WindowText);
}

// The label's own sheet comes with its first show, while the window is
// already on the screen or when the window comes, and holds under the
// application's style sheet as under none.
TEST(StyleSheetWhenShown, ComesAtTheFirstShowAndKeepsItsColourUnderAnApplicationSheet) {
  for (const QString& appSheet : {QString(), QStringLiteral("* { font-size: 18pt; }")}) {
    for (const bool windowFirst : {true, false}) {
      SCOPED_TRACE(appSheet.toStdString() + (windowFirst ? " window first" : " label first"));
      qApp->setStyleSheet(appSheet);
      QWidget window;
      auto* label = new QLabel(QStringLiteral(" Low Batt "), &window);
      (new QVBoxLayout(&window))->addWidget(label);
      label->setVisible(false);
      kvx::StyleSheetWhenShown(*label, kRed);
      if (windowFirst) window.show();
      EXPECT_TRUE(label->styleSheet().isEmpty());
      label->setVisible(true);
      if (!windowFirst) {
        EXPECT_TRUE(label->styleSheet().isEmpty());
        window.show();
      }
      EXPECT_EQ(label->styleSheet(), kRed);
      EXPECT_EQ(TextColour(*label), QColor(Qt::red));
      label->hide();
      label->show();
      EXPECT_EQ(label->styleSheet(), kRed);
    }
  }
  qApp->setStyleSheet(QString());
}

TEST(StyleSheetWhenShown, AWidgetAlreadyShownTakesItAtOnce) {
  QLabel label(QStringLiteral("x"));
  label.show();
  kvx::StyleSheetWhenShown(label, kRed);
  EXPECT_EQ(label.styleSheet(), kRed);
}

}  // namespace
