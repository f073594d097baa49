#pragma once

#include <QList>
#include <QMargins>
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
