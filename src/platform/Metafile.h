#pragma once

#include <QByteArray>
#include <QImage>

// Metafile pictures, drawn on a transparent ground: libemf2svg (enhanced
// metafiles) and libwmf (metafiles) turn the records into SVG, which Qt's
// SVG image plugin paints. Each library is loaded at the first metafile of
// its kind, and both steps run in a copy of the process under limits
// (RunIsolated), so that a hostile file ends no more than that copy.
// Each gives a null image for data it cannot draw whole: records that do
// not chain up to the end-of-file record, a picture larger than the limits
// of PictureLimits.h, a missing library (which is said: ReportMissingLibrary), a
// conversion that fails or passes its limits.
namespace kvx {

// An enhanced metafile (.emf), as large as the bounds its header gives in
// device pixels.
QImage DecodeEnhancedMetafile(const QByteArray& data);

// A metafile (.wmf) with the placeable header that the files of Windows
// programs carry: its frame at the header's units per inch. One without
// that header tells no size of its own and gives a null image.
QImage DecodeMetafile(const QByteArray& data);

}  // namespace kvx
