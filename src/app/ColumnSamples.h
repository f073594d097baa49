#pragma once

#include <QString>

#include "receiver/Device.h"

class TRxFnc;

// The typical value of a record view column of `kind` (kvx::ColumnKind): a
// column without a stored width is made wide enough for it and its header.
// Empty where the header alone decides (user texts, data, types).
QString RecordColumnSample(const TDevice& device, const TRxFnc& rxFunctions, int kind);
