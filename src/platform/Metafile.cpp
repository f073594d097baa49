#include "platform/Metafile.h"

#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <QBuffer>
#include <QImageReader>
#include <cmath>
#include <cstring>

#include "platform/Isolated.h"
#include "platform/LateLibrary.h"
#include "platform/LittleEndian.h"
#include "platform/PictureLimits.h"

namespace kvx {

namespace {

constexpr double kScreenDpi = 96;
constexpr double kPointsPerInch = 72;

// What a picture drawn in the copy brings back: a tag, width, height, then
// the rows of premultiplied ARGB pixels.
constexpr char kPixelsTag[4] = {'K', 'V', 'X', 'P'};
constexpr qsizetype kPixelsHeader = 12;

constexpr char kEmf2SvgFile[] = "libemf2svg.so.1";
constexpr char kWmfFile[] = "libwmf-0.2.so.7";

struct Emf2Svg {
  decltype(&emf2svg) Convert = nullptr;
};

const Emf2Svg& Emf2SvgLibrary() {
  static const Emf2Svg emf = [] {
    LateLibrary library(kEmf2SvgFile);
    Emf2Svg e;
    library.Bind("emf2svg", e.Convert);
    return library.Missing().isEmpty() ? e : Emf2Svg{};
  }();
  return emf;
}

struct Wmf {
  decltype(&wmf_api_create) Create = nullptr;
  decltype(&wmf_mem_open) Open = nullptr;
  decltype(&wmf_scan) Scan = nullptr;
  decltype(&wmf_play) Play = nullptr;
  decltype(&wmf_stream_create) StreamCreate = nullptr;
  decltype(&wmf_stream_destroy) StreamDestroy = nullptr;
  decltype(&wmf_svg_function) SvgDevice = nullptr;
};

const Wmf& WmfLibrary() {
  static const Wmf wmf = [] {
    LateLibrary library(kWmfFile);
    Wmf w;
    library.Bind("wmf_api_create", w.Create);
    library.Bind("wmf_mem_open", w.Open);
    library.Bind("wmf_scan", w.Scan);
    library.Bind("wmf_play", w.Play);
    library.Bind("wmf_stream_create", w.StreamCreate);
    library.Bind("wmf_stream_destroy", w.StreamDestroy);
    library.Bind("wmf_svg_function", w.SvgDevice);
    return library.Missing().isEmpty() ? w : Wmf{};
  }();
  return wmf;
}

// Reads a small SVG once, which loads Qt's SVG image plugin and its fonts
// here: the copy that paints a metafile must find them loaded. False, and
// said, when there is no such plugin.
bool SvgPainterReady() {
  static const bool ready = [] {
    QByteArray svg(
        "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
        "<text x='0' y='8' font-size='8'>.</text></svg>");
    QBuffer buffer(&svg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "svg");
    return !reader.read().isNull();
  }();
  if (!ready)
    ReportMissingLibrary(
        {QStringLiteral("libqsvg.so (Qt SVG)"), QStringLiteral("EMF, WMF"), TLibraryUse::Pictures});
  return ready;
}

// Enhanced metafile records: type and size in bytes (a multiple of 4), the
// first the header with its signature, the last of them end-of-file.
bool EmfRecordsComplete(const QByteArray& data) {
  constexpr quint32 kHeader = 1, kEndOfFile = 14, kSignature = 0x464D4520;
  constexpr quint32 kHeaderBytes = 88;
  if (data.size() < kHeaderBytes || LittleEndianAt<quint32>(data, 0) != kHeader ||
      LittleEndianAt<quint32>(data, 4) < kHeaderBytes || LittleEndianAt<quint32>(data, 40) != kSignature)
    return false;
  for (qint64 at = 0; at + 8 <= data.size();) {
    const quint32 size = LittleEndianAt<quint32>(data, at + 4);
    if (size < 8 || size % 4 != 0 || at + size > data.size()) return false;
    if (LittleEndianAt<quint32>(data, at) == kEndOfFile) return true;
    at += size;
  }
  return false;
}

constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr qsizetype kPlaceableBytes = 22;

// Metafile records after the placeable and the standard header: size in
// 16-bit words and function, the last of them end-of-file (function 0).
bool WmfRecordsComplete(const QByteArray& data) {
  constexpr qsizetype kStandardBytes = 18;
  if (data.size() < kPlaceableBytes + kStandardBytes || LittleEndianAt<quint32>(data, 0) != kPlaceableKey)
    return false;
  const qsizetype standard = kPlaceableBytes;
  const quint32 type = LittleEndianAt<quint16>(data, standard);
  if ((type != 1 && type != 2) || LittleEndianAt<quint16>(data, standard + 2) != kStandardBytes / 2)
    return false;
  for (qint64 at = standard + kStandardBytes; at + 6 <= data.size();) {
    const qint64 bytes = 2 * static_cast<qint64>(LittleEndianAt<quint32>(data, at));
    if (bytes < 6 || at + bytes > data.size()) return false;
    if (LittleEndianAt<quint16>(data, at + 4) == 0) return true;
    at += bytes;
  }
  return false;
}

// The placeable header's frame in the header's units and those units per inch.
struct WmfFrame {
  int Width = 0;
  int Height = 0;
  int UnitsPerInch = 0;

  QSize Pixels() const {
    return {static_cast<int>(std::lround(Width * kScreenDpi / UnitsPerInch)),
            static_cast<int>(std::lround(Height * kScreenDpi / UnitsPerInch))};
  }
};

WmfFrame PlaceableFrame(const QByteArray& data) {
  WmfFrame frame;
  frame.Width = LittleEndianAt<qint16>(data, 10) - LittleEndianAt<qint16>(data, 6);
  frame.Height = LittleEndianAt<qint16>(data, 12) - LittleEndianAt<qint16>(data, 8);
  frame.UnitsPerInch = static_cast<int>(LittleEndianAt<quint16>(data, 14));
  return frame;
}

bool PixelsAccepted(QSize size) { return PictureSizeAccepted(size.width(), size.height()); }

// In the copy: paints the SVG at its own size.
QByteArray PaintSvg(const QByteArray& svg) {
  QBuffer buffer;
  buffer.setData(svg);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "svg");
  reader.setDecideFormatFromContent(false);
  if (!PixelsAccepted(reader.size())) return {};
  const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (image.isNull() || !PixelsAccepted(image.size())) return {};
  QByteArray out(kPixelsTag, 4);
  for (int value : {image.width(), image.height()})
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>(static_cast<quint32>(value) >> (8 * i) & 0xFF));
  const qsizetype row = static_cast<qsizetype>(image.width()) * 4;
  for (int y = 0; y < image.height(); ++y)
    out.append(reinterpret_cast<const char*>(image.constScanLine(y)), row);
  return out;
}

QImage FromPixels(const QByteArray& pixels) {
  if (pixels.size() < kPixelsHeader || !pixels.startsWith(QByteArray(kPixelsTag, 4))) return {};
  const int width = static_cast<int>(LittleEndianAt<quint32>(pixels, 4));
  const int height = static_cast<int>(LittleEndianAt<quint32>(pixels, 8));
  if (!PictureSizeAccepted(width, height) ||
      pixels.size() != kPixelsHeader + static_cast<qint64>(width) * height * 4)
    return {};
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  const qsizetype row = static_cast<qsizetype>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::memcpy(image.scanLine(y), pixels.constData() + kPixelsHeader + y * row, row);
  return image;
}

TIsolationLimits PaintLimits() {
  TIsolationLimits limits;
  limits.MaxResultBytes = kPixelsHeader + kMaxPicturePixels * 4;
  return limits;
}

// In the copy: the metafile as SVG, its frame at 96 dots per inch.
QByteArray WmfToSvg(const Wmf& wmf, QByteArray data, const WmfFrame& frame) {
  wmfAPI_Options options{};
  options.function = wmf.SvgDevice;
  wmfAPI* api = nullptr;
  const unsigned long flags =
      WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  if (wmf.Create(&api, flags, &options) != wmf_E_None) return {};
  if (wmf.Open(api, reinterpret_cast<unsigned char*>(data.data()), static_cast<long>(data.size())) !=
      wmf_E_None)
    return {};
  wmfD_Rect bounds{};
  if (wmf.Scan(api, 0, &bounds) != wmf_E_None) return {};
  // The device works in points from the frame's corner: the whole frame is
  // drawn, not only the part that the records cover.
  wmf_svg_t* device = WMF_SVG_GetData(api);
  device->bbox.TL = {0, 0};
  device->bbox.BR = {static_cast<float>(frame.Width * kPointsPerInch / frame.UnitsPerInch),
                     static_cast<float>(frame.Height * kPointsPerInch / frame.UnitsPerInch)};
  const QSize pixels = frame.Pixels();
  device->width = static_cast<unsigned>(pixels.width());
  device->height = static_cast<unsigned>(pixels.height());
  // Bitmaps go into the SVG, never into files of their own.
  device->flags |= WMF_SVG_INLINE_IMAGES;
  device->out = wmf.StreamCreate(api, nullptr);
  if (!device->out || wmf.Play(api, 0, &bounds) != wmf_E_None) return {};
  char* svg = nullptr;
  unsigned long length = 0;
  wmf.StreamDestroy(api, device->out, &svg, &length);
  return svg ? QByteArray(svg, static_cast<qsizetype>(length)) : QByteArray();
}

}  // namespace

QImage DecodeEnhancedMetafile(const QByteArray& data) {
  if (!EmfRecordsComplete(data)) return {};
  // The header's bounds in device pixels, right less left as the converter
  // sizes the picture.
  const qint64 width =
      static_cast<qint64>(LittleEndianAt<qint32>(data, 16)) - LittleEndianAt<qint32>(data, 8);
  const qint64 height =
      static_cast<qint64>(LittleEndianAt<qint32>(data, 20)) - LittleEndianAt<qint32>(data, 12);
  if (!PictureSizeAccepted(width, height)) return {};
  const Emf2Svg& emf = Emf2SvgLibrary();
  if (!emf.Convert) {
    ReportMissingLibrary({QString::fromLatin1(kEmf2SvgFile), QStringLiteral("EMF"), TLibraryUse::Pictures});
    return {};
  }
  if (!SvgPainterReady()) return {};
  const std::optional<QByteArray> pixels = RunIsolated(
      [&] {
        QByteArray records = data;
        generatorOptions options{};
        options.nameSpace = const_cast<char*>("svg");
        options.emfplus = true;
        options.svgDelimiter = true;
        char* svg = nullptr;
        size_t length = 0;
        if (!emf.Convert(records.data(), static_cast<size_t>(records.size()), &svg, &length, &options) ||
            !svg)
          return QByteArray();
        return PaintSvg(QByteArray(svg, static_cast<qsizetype>(length)));
      },
      PaintLimits());
  return pixels ? FromPixels(*pixels) : QImage();
}

QImage DecodeMetafile(const QByteArray& data) {
  if (!WmfRecordsComplete(data)) return {};
  const WmfFrame frame = PlaceableFrame(data);
  if (frame.UnitsPerInch <= 0 || frame.Width <= 0 || frame.Height <= 0 || !PixelsAccepted(frame.Pixels()))
    return {};
  const Wmf& wmf = WmfLibrary();
  if (!wmf.Create) {
    ReportMissingLibrary({QString::fromLatin1(kWmfFile), QStringLiteral("WMF"), TLibraryUse::Pictures});
    return {};
  }
  if (!SvgPainterReady()) return {};
  const std::optional<QByteArray> pixels =
      RunIsolated([&] { return PaintSvg(WmfToSvg(wmf, data, frame)); }, PaintLimits());
  return pixels ? FromPixels(*pixels) : QImage();
}

}  // namespace kvx
