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

// The monitoring file separates its fields with "#", so no field may hold one.
bool FieldStorable(const QString& text);

// The message dialog's values before OK takes them: a text with "#" is
// refused with the focus on the text box.
std::optional<TRefusal> CheckMessageFields(const TMessageFields& fields);

}  // namespace kvx
