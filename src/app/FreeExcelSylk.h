#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>

// A small SYLK writer: the cells are collected in memory and the whole file is written at once, so a
// failed export leaves an existing file as it was. Rows and columns count from 1.
class TFreeExcelS {
 public:
  enum FontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
  enum Border { bLeft = 1, bRight = 2, bTop = 4, bBottom = 8 };

  static constexpr int kGeneralPicture = 0;
  static constexpr int kDateTimePicture = 27;

  explicit TFreeExcelS(const QString& FileName);

  // False (with ErrorText) when the row or column is below 1; nothing is written then.
  bool WriteNumber(int Row, int Col, double Value, const QString& Comment = {});
  // The day count since 30 December 1899 with the time of day as fraction.
  bool WriteDateTime(int Row, int Col, const QDateTime& Value, const QString& Comment = {});
  bool WriteNumberCell(int Row, int Col, double Value, int Picture, const QString& Comment);
  bool WriteText(int Row, int Col, const QString& Text, const QString& Comment = {});

  void SetFont(int Face, int Size, int Style);

  // The whole file: header, fonts, fixed records, widths, cells, end record.
  QByteArray FileBytes() const;
  // Replaces FileName with FileBytes(); false (with ErrorText) when it cannot, the old file then intact.
  bool Finish();
  const QString& ErrorText() const { return errorText_; }

  static QByteArray SylkHeader();
  // The number as "%e" gives it: one digit, ".", 14 digits, "E", sign, at least three exponent digits.
  static QByteArray NumberText(double value);
  static double DateTimeValue(const QDateTime& value);
  // ";" doubled, line breaks as escape, blank, colon, trailing blanks and breaks removed.
  static QString CleanText(const QString& text);

  QString FileName;
  int Alignment = 2;  // 0 centred, 1 none, 2 right
  bool Shaded = false;
  int Borders = 0;
  int FontFace = 1;
  int FontSize = 10;
  int FontStyle = 0;
  int ColorMode = 4;
  std::array<int, 257> ColumnWidths{};  // 1..256, 0 = none

 private:
  void BuildFormat();
  bool CheckCell(int Row, int Col);
  QByteArray FormatLine(int Row, int Col, int Picture) const;
  static QByteArray CommentText(const QString& Comment);

  QStringList FontList;
  QString AlignText;
  QString BorderText;
  int FontNumber = 5;
  QByteArray cells_;
  QString errorText_;
};
