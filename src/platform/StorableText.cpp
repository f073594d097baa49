#include "platform/StorableText.h"

#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/PopisType.h"
#include "platform/Texts.h"

namespace kvx {

bool LineStorable(QStringView text) {
  return CodePage::CanEncode(text) && !text.contains(u'\r') && !text.contains(u'\n');
}

bool FieldStorable(QStringView text) { return LineStorable(text) && !text.contains(u'#'); }

bool AcceptFileName(const PopisType& texts, const QString& path) {
  if (LineStorable(path)) return true;
  ShowError(texts[txt::kNameNotInCodePage], path);
  return false;
}

}  // namespace kvx
