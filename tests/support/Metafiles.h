#pragma once

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QtEndian>
#include <algorithm>
#include <initializer_list>

// Small metafiles written record by record, for the pictures of the tests:
// solid shapes without outlines on a transparent ground. Coordinates are
// pixels at 96 dots per inch.
namespace kvx::test {

namespace metafile_detail {

inline void Put(QByteArray& bytes, quint32 value, int size) {
  for (int i = 0; i < size; ++i) bytes.append(static_cast<char>(value >> (8 * i) & 0xFF));
}

// Windows' colour word: red in the lowest byte.
inline quint32 ColourRef(QColor c) {
  return static_cast<quint32>(c.red()) | static_cast<quint32>(c.green()) << 8 |
         static_cast<quint32>(c.blue()) << 16;
}

}  // namespace metafile_detail

// An enhanced metafile (.emf) whose header's bounds are width x height.
class EmfBuilder {
 public:
  EmfBuilder(int width, int height) : width_(width), height_(height) {}

  // Shapes after this are filled with `colour` (a brush of its own) and
  // have no outline.
  EmfBuilder& Fill(QColor colour) {
    const quint32 handle = ++handles_;
    Record(kCreateBrushIndirect, {handle, 0 /* solid */, metafile_detail::ColourRef(colour), 0});
    Record(kSelectObject, {handle});
    Record(kSelectObject, {kNullPen});
    return *this;
  }
  EmfBuilder& Rectangle(QRect r) { return Shape(kRectangle, r); }
  EmfBuilder& Ellipse(QRect r) { return Shape(kEllipse, r); }

  QByteArray Bytes() const {
    QByteArray records = records_;
    const quint32 end[] = {kEndOfFile, 20, 0, 16, 20};
    for (quint32 v : end) metafile_detail::Put(records, v, 4);
    using metafile_detail::Put;
    QByteArray header;
    const auto hundredthsOfMm = [](int pixels) { return static_cast<quint32>(pixels * 2540 / 96); };
    for (quint32 v : {1u, static_cast<quint32>(kHeaderBytes), 0u, 0u, static_cast<quint32>(width_),
                      static_cast<quint32>(height_), 0u, 0u, hundredthsOfMm(width_), hundredthsOfMm(height_),
                      0x464D4520u, 0x10000u, static_cast<quint32>(kHeaderBytes + records.size()),
                      static_cast<quint32>(records_count_ + 2)})
      Put(header, v, 4);
    Put(header, handles_ + 1, 2);
    Put(header, 0, 2);
    // Description, palette, a reference device of 1024 x 768 pixels on
    // 270 x 203 mm, no pixel format, no OpenGL, the size in micrometres.
    for (quint32 v : {0u, 0u, 0u, 1024u, 768u, 270u, 203u, 0u, 0u, 0u, 270000u, 203000u}) Put(header, v, 4);
    return header + records;
  }

 private:
  static constexpr int kHeaderBytes = 108;
  static constexpr quint32 kEndOfFile = 14, kSelectObject = 37, kCreateBrushIndirect = 39, kEllipse = 42,
                           kRectangle = 43, kNullPen = 0x80000008;

  EmfBuilder& Shape(quint32 type, QRect r) {
    Record(type, {static_cast<quint32>(r.left()), static_cast<quint32>(r.top()),
                  static_cast<quint32>(r.right() + 1), static_cast<quint32>(r.bottom() + 1)});
    return *this;
  }
  void Record(quint32 type, std::initializer_list<quint32> params) {
    metafile_detail::Put(records_, type, 4);
    metafile_detail::Put(records_, static_cast<quint32>(8 + 4 * params.size()), 4);
    for (quint32 v : params) metafile_detail::Put(records_, v, 4);
    ++records_count_;
  }

  int width_;
  int height_;
  quint32 handles_ = 0;
  int records_count_ = 0;
  QByteArray records_;
};

// A metafile (.wmf) with its placeable header: a frame of width x height
// pixels, stored in `unitsPerInch` units.
class WmfBuilder {
 public:
  WmfBuilder(int width, int height, int unitsPerInch = 1440)
      : width_(width), height_(height), unitsPerInch_(unitsPerInch) {
    Record(kSetWindowOrg, {0, 0});
    Record(kSetWindowExt, {Units(height), Units(width)});
    // Object 0: the null pen, for every shape.
    Record(kCreatePenIndirect, {5 /* null */, 0, 0, 0, 0});
    Record(kSelectObject, {0});
    objects_ = 1;
  }

  WmfBuilder& Fill(QColor colour) {
    const quint32 colourRef = metafile_detail::ColourRef(colour);
    Record(kCreateBrushIndirect, {0 /* solid */, colourRef & 0xFFFF, colourRef >> 16, 0});
    Record(kSelectObject, {objects_++});
    return *this;
  }
  WmfBuilder& Rectangle(QRect r) { return Shape(kRectangle, r); }
  WmfBuilder& Ellipse(QRect r) { return Shape(kEllipse, r); }

  QByteArray Bytes() const {
    using metafile_detail::Put;
    QByteArray records = records_;
    Put(records, 3, 4);
    Put(records, 0, 2);
    QByteArray placeable;
    Put(placeable, 0x9AC6CDD7u, 4);
    for (quint32 v : {0u, 0u, 0u, Units(width_), Units(height_), static_cast<quint32>(unitsPerInch_)})
      Put(placeable, v, 2);
    Put(placeable, 0, 4);
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i) checksum ^= qFromLittleEndian<quint16>(placeable.constData() + 2 * i);
    Put(placeable, checksum, 2);
    QByteArray header;
    for (quint32 v : {1u /* in memory */, 9u, 0x0300u}) Put(header, v, 2);
    Put(header, static_cast<quint32>((18 + records.size()) / 2), 4);
    Put(header, objects_, 2);
    Put(header, static_cast<quint32>(largestRecord_), 4);
    Put(header, 0, 2);
    return placeable + header + records;
  }

 private:
  static constexpr quint32 kSetWindowOrg = 0x020B, kSetWindowExt = 0x020C, kSelectObject = 0x012D,
                           kCreatePenIndirect = 0x02FA, kCreateBrushIndirect = 0x02FC, kEllipse = 0x0418,
                           kRectangle = 0x041B;

  quint32 Units(int pixels) const { return static_cast<quint32>(pixels * unitsPerInch_ / 96); }

  WmfBuilder& Shape(quint32 function, QRect r) {
    Record(function, {Units(r.bottom() + 1), Units(r.right() + 1), Units(r.top()), Units(r.left())});
    return *this;
  }
  // 16-bit parameters, as most records have.
  void Record(quint32 function, std::initializer_list<quint32> params) {
    const int words = 3 + static_cast<int>(params.size());
    metafile_detail::Put(records_, static_cast<quint32>(words), 4);
    metafile_detail::Put(records_, function, 2);
    for (quint32 v : params) metafile_detail::Put(records_, v, 2);
    largestRecord_ = std::max(largestRecord_, words);
  }

  int width_;
  int height_;
  int unitsPerInch_;
  quint32 objects_ = 0;
  int largestRecord_ = 3;
  QByteArray records_;
};

// The pictures of the tests: on 120 x 60 pixels, a red rectangle at the
// left and a blue circle at the right.
inline constexpr QRect kRedRectangle{10, 10, 50, 40};
inline constexpr QRect kBlueCircle{70, 10, 40, 40};

inline QByteArray RedAndBlueEmf() {
  return EmfBuilder(120, 60)
      .Fill(Qt::red)
      .Rectangle(kRedRectangle)
      .Fill(Qt::blue)
      .Ellipse(kBlueCircle)
      .Bytes();
}

inline QByteArray RedAndBlueWmf(int unitsPerInch = 1440) {
  return WmfBuilder(120, 60, unitsPerInch)
      .Fill(Qt::red)
      .Rectangle(kRedRectangle)
      .Fill(Qt::blue)
      .Ellipse(kBlueCircle)
      .Bytes();
}

}  // namespace kvx::test
