#pragma once

#include <QString>
#include <QStringView>

// Conversions between receiver bytes written as hex digits and text. Every
// byte goes through the code page, never through UTF-8.

// Hex pairs to text: byte 00 reads as a blank, every other byte as its
// code-page character, and trailing blanks are removed. A lone last digit
// counts as a byte of its own value. False, with `text` untouched, when a
// pair holds anything but hex digits.
bool HexToText(QStringView hex, QString& text);

// The code-page byte of `ch` as two upper-case hex digits; a character the
// code page lacks becomes "3F" ('?').
QString CharToHex(QChar ch);
