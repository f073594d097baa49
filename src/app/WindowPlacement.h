#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where the main window's normal geometry goes at start. `stored` is the
// geometry as the settings keep it: the frame's top-left corner and the size
// of the client area. The result, in the same form, lies on the screen whose
// available area (`screens`, the primary one first) holds most of the stored
// frame, the first one when none does: the client area shrinks to what that
// area leaves beside the frame margins `frame`, but not below `minimum`
// unless the area is smaller still, and the frame moves in as far as it
// must to lie within the area.
QRect PlaceOnScreen(const QRect& stored, const QMargins& frame, const QList<QRect>& screens,
                    const QSize& minimum);

// The least client size a window may have on the available area `area` with
// frame margins `frame`: `wanted` (the design's, or what its controls need),
// but no more than the area leaves beside the frame, so that the window can
// always be placed on it whole.
QSize MinimumOnScreen(const QSize& wanted, const QMargins& frame, const QRect& area);

// A dialog's place over its main window as the dialog's own centring takes it
// when the dialog shows: the centre of the main window's client area, the
// frame (left, top) that the window system is taken to add to a window, and
// the available area of the main window's screen.
struct TDialogPlace {
  QPoint Centre;
  QSize Frame;
  QRect Area;
};

// The frame a dialog's centring takes from the frames (left, top) of the
// windows shown: the largest, or 10 by 40 where none is known or one is out of
// the usual.
QSize DialogFrameGuess(const QList<QSize>& shownFrames);

// Where a dialog of client size `size` goes at `place`: the corner of its
// frame, centred on the main window but for the frame, kept within the area.
QPoint DialogCorner(const TDialogPlace& place, const QSize& size);
