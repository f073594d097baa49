// Any bytes as an enhanced metafile and as a metafile: drawing them never
// ends the program, a picture they give stays within the picture limits, and
// so does the time: the work runs in a limited copy of the process.
//
// Most mutated files no longer chain their records up to the end-of-file
// record, and are refused before the libraries see them. So two in three
// inputs (by their first byte) are taken as records of one kind whose sizes
// are mended and an end-of-file record put after them, which the libraries
// then draw.
//
// The libraries draw in that copy, so their paths give no coverage here.
// The records that reach them stand in: each record type of a file whose
// records chain up to its end, and what came of it, count as features.
#include <QGuiApplication>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "platform/Metafile.h"
#include "platform/Picture.h"

namespace {

__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t g_features[1 << 12];

void Feature(std::size_t kind, std::size_t value) {
  const std::size_t at = (kind * 0x9E3779B1u + value) % sizeof g_features;
  if (g_features[at] < 255) ++g_features[at];
}

quint32 Le(const QByteArray& data, qsizetype at, int bytes) {
  quint32 value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<uchar>(data[at + i]);
  return value;
}

// The record types up to the end-of-file record: enhanced metafile records
// (4-byte type and size) or, after the 40 bytes of the two headers, metafile
// records (size in words and a 2-byte function).
void ObserveRecords(const QByteArray& data, bool enhanced) {
  qint64 at = enhanced ? 0 : 40;
  while (at + 8 <= data.size()) {
    const quint32 type = enhanced ? Le(data, at, 4) : Le(data, at + 4, 2);
    const qint64 size = enhanced ? Le(data, at + 4, 4) : 2 * static_cast<qint64>(Le(data, at, 4));
    if (size < 6 || at + size > data.size()) return;
    Feature(enhanced ? 1 : 2, type);
    if (type == (enhanced ? 14u : 0u)) return;
    at += size;
  }
}

void PutLe(QByteArray& data, qsizetype at, quint32 value, int bytes) {
  for (int i = 0; i < bytes; ++i) data[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// The bytes after a header as records whose sizes fit, then end-of-file.
// Sizes count bytes (`unit` 1) or 16-bit words (`unit` 2); `sizeAt` and
// `sizeBytes` place the size in a record, `step` is what a size is a
// multiple of, `least` the smallest record.
QByteArray Mended(QByteArray data, qsizetype header, int sizeAt, int sizeBytes, int unit, int step, int least,
                  const QByteArray& endOfFile) {
  qsizetype at = header;
  while (data.size() - at >= least) {
    const qsizetype left = (data.size() - at) / step * step;
    qsizetype size = static_cast<qsizetype>(Le(data, at + sizeAt, sizeBytes)) * unit;
    size = std::clamp<qsizetype>(size / step * step, least, left);
    PutLe(data, at + sizeAt, static_cast<quint32>(size / unit), sizeBytes);
    at += size;
  }
  return data.left(at) + endOfFile;
}

QByteArray MendedEmf(QByteArray data) {
  constexpr int kHeader = 108;
  if (data.size() < kHeader) data.append(QByteArray(kHeader - data.size(), '\0'));
  PutLe(data, 0, 1, 4);
  PutLe(data, 4, kHeader, 4);
  PutLe(data, 40, 0x464D4520, 4);
  return Mended(data, kHeader, 4, 4, 1, 4, 8,
                QByteArray("\x0E\0\0\0\x14\0\0\0\0\0\0\0\x10\0\0\0\x14\0\0\0", 20));
}

QByteArray MendedWmf(QByteArray data) {
  constexpr int kHeaders = 40;
  if (data.size() < kHeaders) data.append(QByteArray(kHeaders - data.size(), '\0'));
  PutLe(data, 0, 0x9AC6CDD7, 4);
  PutLe(data, 22, 1, 2);
  PutLe(data, 24, 9, 2);
  return Mended(data, kHeaders, 0, 4, 2, 2, 6, QByteArray("\x03\0\0\0\0\0", 6));
}

void Check(const QImage& image, std::size_t kind) {
  Feature(kind,
          image.isNull() ? 0 : 1 + std::bit_width(static_cast<unsigned>(image.width() * image.height())));
  if (!image.isNull() && !kvx::PictureSizeAccepted(image.width(), image.height())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The SVG painter and its fonts need a GUI application, offscreen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  new QGuiApplication(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  // One drawing at most per input (the two kinds never take the same
  // bytes), so that an input takes no longer than one copy may.
  switch (bytes.isEmpty() ? 0 : static_cast<uchar>(bytes[0]) % 3) {
    case 0:
      ObserveRecords(bytes, true);
      ObserveRecords(bytes, false);
      Check(kvx::DecodeEnhancedMetafile(bytes), 3);
      Check(kvx::DecodeMetafile(bytes), 4);
      break;
    case 1: {
      const QByteArray emf = MendedEmf(bytes.mid(1));
      ObserveRecords(emf, true);
      Check(kvx::DecodeEnhancedMetafile(emf), 5);
      break;
    }
    default: {
      const QByteArray wmf = MendedWmf(bytes.mid(1));
      ObserveRecords(wmf, false);
      Check(kvx::DecodeMetafile(wmf), 6);
    }
  }
  return 0;
}
