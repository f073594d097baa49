#include "app/WindowPlacement.h"

#include <algorithm>

QRect PlaceOnScreen(const QRect& stored, const QMargins& frame, const QList<QRect>& screens,
                    const QSize& minimum) {
  if (screens.isEmpty()) return stored;
  const QRect storedFrame(stored.topLeft(), stored.size().grownBy(frame));
  QRect area = screens.front();
  qint64 most = 0;
  for (const QRect& screen : screens) {
    const QRect common = screen.intersected(storedFrame);
    const qint64 shared = qint64{common.width()} * common.height();
    if (shared > most) {
      most = shared;
      area = screen;
    }
  }
  const QSize least = MinimumOnScreen(minimum, frame, area);
  const int width =
      std::max(least.width(), std::min(stored.width(), area.width() - frame.left() - frame.right()));
  const int height =
      std::max(least.height(), std::min(stored.height(), area.height() - frame.top() - frame.bottom()));
  const int frameWidth = width + frame.left() + frame.right();
  const int frameHeight = height + frame.top() + frame.bottom();
  const int left = std::max(area.left(), std::min(stored.left(), area.left() + area.width() - frameWidth));
  const int top = std::max(area.top(), std::min(stored.top(), area.top() + area.height() - frameHeight));
  return QRect(left, top, width, height);
}

QSize MinimumOnScreen(const QSize& wanted, const QMargins& frame, const QRect& area) {
  const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
  return wanted.boundedTo(room.expandedTo(QSize(0, 0)));
}
