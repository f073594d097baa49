#pragma once

#include <QRect>
#include <QSize>
#include <functional>

namespace kvx {

// A message window shares its room between its text and its picture. The
// text comes first and keeps the height it needs; the picture takes the
// room below it, centred, scaled down with its proportions kept so that it
// never covers the text, and is left out when no room is left.
inline constexpr QSize kMessageWindowMin(200, 150);
inline constexpr QSize kMessageWindowMax(600, 200);
inline constexpr int kMessageWindowBorder = 3;

// The wrapped text's height at a width.
using TTextHeight = std::function<int(int width)>;

// The window's size, border included, within its limits: as wide as the
// text's single line or the picture needs, as high as the wrapped text and
// the picture need; narrower where the picture had to be scaled down.
QSize MessageWindowSize(int textLineWidth, const TTextHeight& textHeight, const QSize& picture);

// The picture's place in a client area of `client` whose top `textHeight`
// pixels the text takes; empty when there is no room for it.
QRect MessagePicturePlace(const QSize& client, int textHeight, const QSize& picture);

}  // namespace kvx
