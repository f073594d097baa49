#include "platform/StorableText.h"

#include "platform/CodePage.h"

namespace kvx {

bool LineStorable(QStringView text) {
  return CodePage::CanEncode(text) && !text.contains(u'\r') && !text.contains(u'\n');
}

bool FieldStorable(QStringView text) { return LineStorable(text) && !text.contains(u'#'); }

}  // namespace kvx
