#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace kvx {

// Gives `widget` its style sheet when it is first shown: a widget hidden
// at start-up (a warning label, a drag line) then costs nothing at start.
// A style sheet, unlike a palette, keeps its colour under the
// application's own style sheet.
void StyleSheetWhenShown(QWidget& widget, const QString& sheet);

}  // namespace kvx
