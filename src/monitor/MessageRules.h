#pragma once

#include <QString>
#include <optional>

#include "monitor/MonitorData.h"
#include "platform/Refusal.h"

namespace kvx {

inline constexpr int kMinFontSize = 4;
inline constexpr int kDefaultFontSize = 8;
inline constexpr int kMaxFontSize = 200;

// The size typed in the message dialog: 8 when it is not a number or below
// 4, at most 200 (the grid row is the size + 12 pixels high).
int FontSizeFromText(const QString& text);

// The message dialog's values before OK takes them: a text or path that the
// monitoring file cannot keep ("#", a line break, a character outside the
// code page) is refused with the focus on its box.
std::optional<TRefusal> CheckMessageFields(const TMessageFields& fields);

}  // namespace kvx
