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

QSize DialogFrameGuess(const QList<QSize>& shownFrames) {
  int left = 0;
  int top = 0;
  for (const QSize& frame : shownFrames) {
    if (left != 0 && top != 0) break;
    left = std::max(left, frame.width());
    top = std::max(top, frame.height());
  }
  // Embedded or unknown frames.
  if (left == 0 || top == 0 || left >= 10 || top >= 40) return {10, 40};
  return {left, top};
}

QPoint DialogCorner(const TDialogPlace& place, const QSize& size) {
  const QSize frame = place.Frame;
  const QRect area = place.Area;
  QPoint corner(place.Centre.x() - size.width() / 2 - frame.width(),
                place.Centre.y() - size.height() / 2 - frame.height());
  if (corner.x() + frame.width() + size.width() > area.x() + area.width())
    corner.setX(area.x() + area.width() - size.width() - frame.width());
  if (corner.x() < area.x()) corner.setX(area.x());
  if (corner.y() + frame.height() + size.height() > area.y() + area.height())
    corner.setY(area.y() + area.height() - size.height() - frame.height());
  if (corner.y() < area.y()) corner.setY(area.y());
  return corner;
}
