#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The receiver's command lines: Intel-HEX style records of upper-case hex
// digits, written without their checksum; the senders append it.
namespace kvx {

// The two's complement of the byte sum from the second character on, two
// upper-case hex digits; a character that is not a hex digit counts 0.
QString Checksum(QStringView line);

// The bytes that go out for `line`: `before`, then the line and its
// checksum in the code page, then CR LF when `withCrLf`. The same bytes as
// the line and its Checksum encoded, made in one pass without copies.
QByteArray Frame(QStringView line, bool withCrLf, QByteArrayView before = {});

// The type digit (character 9) of a line; a null QChar when it is too short.
QChar LineType(QStringView line);
// Read requests ('1', '7', '9') are followed by CR LF and answered with data lines.
bool IsReadType(QChar type);

// ":0500000" + type + first + last + "00".
QString ReadRequest(QChar type, int first, int last);
// The characters of the data lines that answer a read of `first` to `last`:
// for each 16 bytes the four-digit address, a space, two digits a byte, CR LF.
int DataLinesLength(int first, int last);
// ":0300000401" + block address.
QString EraseCommand(int address);
// ":" + byte count + address + "00" + the data digits (two per byte).
QString WriteRecord(int address, QStringView digits);
// ":10" + address + "0A" + the password's bytes, padded with 00 to 16.
// Empty when the password does not fit 16 bytes.
QString PasswordRecord(int address, const QString& password);

}  // namespace kvx
