#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <ostream>

#include "platform/PopisType.h"

class QWidget;

namespace kvx::test {

// The texts of the shipped language file (data/US.lng), read as the program reads them.
PopisType ShippedTexts();

// The fonts the windows are looked at with: the platform's default and a larger one.
enum class TFontSize { Default, Large };
const char* FontSizeName(TFontSize size);
inline void PrintTo(TFontSize size, std::ostream* os) { *os << FontSizeName(size); }

// Sets the application font for its lifetime; windows made meanwhile take it.
class ScopedAppFont {
 public:
  explicit ScopedAppFont(TFontSize size);
  ~ScopedAppFont();
  ScopedAppFont(const ScopedAppFont&) = delete;
  ScopedAppFont& operator=(const ScopedAppFont&) = delete;

 private:
  QFont previous_;
};

// A style sheet for the whole application for its lifetime, as `-stylesheet` gives one to the program.
class ScopedStyleSheet {
 public:
  explicit ScopedStyleSheet(const QString& sheet);
  ~ScopedStyleSheet();
  ScopedStyleSheet(const ScopedStyleSheet&) = delete;
  ScopedStyleSheet& operator=(const ScopedStyleSheet&) = delete;
};

// Every text shown in `window` that its control cuts, as "name 'text' needs WxH, has WxH": labels, tick
// boxes, radio and push buttons and group titles by their size hints, the text fields' heights by theirs.
// Only what is shown counts: a hidden page or control is not looked at.
QStringList ClippedTexts(QWidget& window);

// Lays the window out as shown, checks it with ClippedTexts and keeps its picture as
// `<name>-<font size>.png` under the artifacts.
void ExpectTextsFit(QWidget& window, const QString& name, TFontSize size);

}  // namespace kvx::test
