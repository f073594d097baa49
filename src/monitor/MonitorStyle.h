#pragma once

#include <QColor>

#include "monitor/MonitorData.h"

// How an active message is painted at one blink phase: its window's label and
// its row of the active-message grid use the same rule.
struct TMessageStyle {
  QColor BackColor;
  QColor TextColor;
  int FontSize = 8;
  bool Blinks = false;

  bool operator==(const TMessageStyle&) const = default;
};

// The back and text colour of a colour scheme; a scheme outside 0..6 is 0.
TMessageStyle SchemeStyle(int colorType);

// The message's scheme, inverted while it blinks and the phase is on: black
// with text in the scheme's back colour, or white with black text when the
// back colour is black.
TMessageStyle MessageStyle(const TMonitorData& message, bool blinkPhase);

// The swatch of a scheme in the message dialog and the message list (scheme 3
// is dark green there).
QColor SwatchColor(int colorType);
