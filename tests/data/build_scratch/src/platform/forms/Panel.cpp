#include <QWidget>

#include "ui_Panel.h"

// Reaches its control by the name the layout gives it.
void ShowPanel(QWidget& panel) {
  Ui::TPanel ui;
  ui.setupUi(&panel);
  ui.NameLabel->setText(QStringLiteral("shown"));
}
