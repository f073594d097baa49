#pragma once

#include <QString>

#include "receiver/Data.h"

// The data field of the serial-output receivers as one line of text: the
// commands each message sends, "Tx Code" for a message that sends the
// transmitter code, and for some models the sequence number and the delay.
// Empty for every model without serial output. Reads only what lies inside
// the field, whatever its length.
QString FormatDataText(const TData& record, const QString& model);
