#pragma once

#include <QString>
#include <QStringList>
#include <span>

#include "platform/PopisType.h"

class QWidget;

namespace kvx {

// One caption of a form: the object, its language text and what follows it.
struct TTextBinding {
  const char* object;
  int text;
  const char* suffix = "";
};

// Sets the caption of a widget by its kind: a window's title, a tab page's
// tab text, a group's title, a label's or button's text.
void SetCaption(QWidget* widget, const QString& text);

// Applies the table to `form` (the form itself may be named in it) and
// returns the object names it did not find.
QStringList ApplyTexts(QWidget& form, std::span<const TTextBinding> table, const PopisType& texts);

}  // namespace kvx
