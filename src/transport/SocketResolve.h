#pragma once

#include <QChar>
#include <QString>

#include <cstdint>

// Hosts, ports and protocols given as text. The resolvers raise
// ESocketException; addresses are in network byte order.

int ParseDecimal(const QString& Text);
bool IsDigit(QChar Ch);
bool IsDottedAddress(const QString& Text);
uint32_t ResolveHost(const QString& Host);
int ResolvePort(const QString& Port, const QString& Proto);
int ResolveProto(const QString& Proto);

namespace kvx {
// The four parts of a dotted address; false for any other text.
bool DottedParts(const QString& Text, uint32_t& Address);
QString DottedText(uint32_t Address);
}  // namespace kvx
