#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// String helpers with the 1-based positions of the receiver's texts and
// number parsing that fails cleanly instead of guessing.
namespace kvx {

// Up to `count` characters from 1-based `pos`; empty when `pos` is outside.
QString Copy(QStringView s, qsizetype pos, qsizetype count);
// The 1-based position of `sub` in `s`, 0 when it is not there.
qsizetype Pos(QStringView sub, QStringView s);
// The character at 1-based `pos`, or a null QChar past either end.
QChar CharAt(QStringView s, qsizetype pos);

// The value of one hex digit (either case), -1 for any other character.
int HexDigitValue(char16_t c);
inline int HexDigitValue(QChar ch) { return HexDigitValue(ch.unicode()); }
// 0-9 and A-F: the digits of the receiver's frames and of the definition files.
bool IsUpperHexDigit(char16_t c);
// Every character a hex digit (either case, or upper case only); true for an
// empty text.
bool IsHexText(QStringView s);
bool IsUpperHexText(QStringView s);
// The text with a-f made A-F and every other character left alone: for hex
// digits, what QString::toUpper gives, in one pass and one allocation.
QString UpperHexDigits(QStringView s);

// Up to eight hex digits (either case) to a number; nullopt for an empty
// text, more than eight digits or any other character.
std::optional<std::uint32_t> ParseHex(QStringView s);
// The receiver's hex numbers: as ParseHex, but an empty text is 0 and the
// value is a signed 32-bit number (eight digits from 80000000 are negative).
std::optional<int> HexToInt(QStringView s);
// An optional sign and decimal digits (surrounding blanks ignored) that fit
// an int; nullopt otherwise.
std::optional<int> ParseInt(QStringView s);
int StrToIntDef(QStringView s, int def);

// `value` as upper-case hex, at least `digits` wide.
QString IntToHex(std::uint32_t value, int digits);
// The same, appended to `text`.
void AppendHex(QString& text, std::uint32_t value, int digits);

// Line breaks (CR and LF) as blanks, for a text that has to stay on its line.
QString OneLine(QString s);

}  // namespace kvx
