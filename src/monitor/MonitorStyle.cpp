#include "monitor/MonitorStyle.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

struct TScheme {
  QColor back;
  QColor text;
};

TScheme Scheme(int colorType) {
  switch (colorType) {
    case 1: return {QColor(255, 0, 0), kBlack};
    case 2: return {QColor(0, 0, 255), QColor(255, 255, 0)};
    case 3: return {QColor(0, 255, 0), kBlack};
    case 4: return {QColor(255, 255, 0), kBlack};
    case 5: return {QColor(255, 0, 255), kBlack};
    case 6: return {kBlack, kWhite};
    default: return {kWhite, kBlack};
  }
}

}  // namespace

TMessageStyle SchemeStyle(int colorType) {
  const TScheme s = Scheme(colorType);
  return {s.back, s.text};
}

TMessageStyle MessageStyle(const TMonitorData& message, bool blinkPhase) {
  TMessageStyle style = SchemeStyle(message.ColorType);
  style.FontSize = message.FontSize;
  style.Blinks = message.Blink;
  if (message.Blink && blinkPhase) {
    if (style.BackColor == kBlack) {
      style.BackColor = kWhite;
      style.TextColor = kBlack;
    } else {
      style.TextColor = style.BackColor;
      style.BackColor = kBlack;
    }
  }
  return style;
}

QColor SwatchColor(int colorType) { return colorType == 3 ? QColor(0, 128, 0) : Scheme(colorType).back; }
