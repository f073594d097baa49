#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <functional>

// How the status bar shares its width between its five panels, and how the last one shortens the data
// file's path. The bar never asks the window for more room than the design's widths: a text that does
// not fit is shortened, so that no text, however long, makes the window grow.

inline constexpr int kStatusPanelCount = 5;
// The last panel holds the data file's path and takes the rest of the bar.
inline constexpr int kStatusPathPanel = kStatusPanelCount - 1;

struct TStatusPanelNeed {
  int Design = 0;  // the design's width: the least the panel gets
  int Text = 0;    // what its whole text needs
  int Least = 0;   // what must stay readable: the path's file name; ignored for other panels
};

// The panels' widths in `available` pixels. Each gets its design width; then the path's panel what its
// file name needs; then the other panels their whole texts, the smallest need first, so that as many
// as the room allows are whole; the path's panel takes whatever is left. Below the sum of the design
// widths each panel keeps its design width.
std::array<int, kStatusPanelCount> StatusPanelWidths(
    int available, const std::array<TStatusPanelNeed, kStatusPanelCount>& needs);

// The width of a text as it is drawn.
using TTextWidth = std::function<int(QStringView)>;

// `path` as it fits `width`: whole when it does; else its folders shortened from their end, with "…"
// before the separator of the file name, which stays whole; else the file name alone, whole or cut in
// its middle; "…" when nothing more fits. Either separator counts ("/" or "\").
QString ElidePath(const QString& path, int width, const TTextWidth& measure);

// The part of `path` that ElidePath keeps longest: "…" and the file name with its separator; the whole
// path when it has no folder.
QString PathNamePart(const QString& path);
