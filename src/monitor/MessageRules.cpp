#include "monitor/MessageRules.h"

#include <algorithm>

#include "platform/StorableText.h"
#include "platform/Texts.h"

namespace kvx {

int FontSizeFromText(const QString& text) {
  bool ok = false;
  const int size = text.trimmed().toInt(&ok);
  if (!ok || size < kMinFontSize) return kDefaultFontSize;
  return std::min(size, kMaxFontSize);
}

std::optional<TRefusal> CheckMessageFields(const TMessageFields& fields) {
  if (!FieldStorable(fields.Text)) return TRefusal{QStringLiteral("TextEdit"), txt::kEditCharNotStorable};
  if (!FieldStorable(fields.SoundFile))
    return TRefusal{QStringLiteral("SoundFileEdit"), txt::kEditCharNotStorable};
  if (!FieldStorable(fields.PictureFile))
    return TRefusal{QStringLiteral("PictureEdit"), txt::kEditCharNotStorable};
  return std::nullopt;
}

}  // namespace kvx
