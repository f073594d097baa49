#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The one single-byte code page (Windows-1250) of every file and of the
// receiver's bytes. Every byte decodes to a character and encodes back to the
// same byte; a character outside the code page encodes as '?'.
namespace kvx::CodePage {

QChar ToUnicode(unsigned char byte);
// The byte of a character, or -1 when the code page has none.
int FromUnicode(QChar ch);

QString ToUnicode(QByteArrayView bytes);
QByteArray FromUnicode(QStringView text);
// True when every character has its byte, so the text reads back as written.
// A name that a file or the settings keep (a path chosen in a file dialog)
// is checked with it before it is taken.
bool CanEncode(QStringView text);

}  // namespace kvx::CodePage
