// Data fields of any content for the models with command blocks: loading
// reads only inside the field, and what the page stores loads back to the
// same page and stores again to the same field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/CodePage.h"
#include "receiver/CommandBlocks.h"

namespace {

constexpr const char16_t* kModels[] = {u"MK1ZENT", u"MK1TALPO", u"MK1LOGA3", u"MK1LOGA2"};
constexpr const char16_t* kLayouts[][2] = {{u"E0", u"A"}, {u"12", u"3"}};

kvx::TCommandPage Page() {
  kvx::TCommandPage p;
  p.ParityItems = {QStringLiteral("-"), QStringLiteral("Even"), QStringLiteral("Odd")};
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString field = kvx::CodePage::ToUnicode(QByteArrayView(data, static_cast<qsizetype>(size)));
  for (const char16_t* m : kModels) {
    const QString model = QString::fromUtf16(m);
    const int length = model == u"MK1LOGA2" ? 500 : 100;
    for (const auto& layout : kLayouts) {
      const QString function = QString::fromUtf16(layout[0]);
      const QString buttons = QString::fromUtf16(layout[1]);
      kvx::TCommandPage page = Page();
      kvx::LoadCommands(page, model, field, function, buttons);
      for (const kvx::TCommandRow& row : page.Rows) {
        QByteArray bytes;
        if (!kvx::EncodeCommandText(row.Command, bytes) || bytes.size() > kvx::CommandCapacity(model, 124))
          std::abort();
      }
      QString stored = field;
      if (kvx::StoreCommands(page, model, stored, function, buttons, length)) continue;
      if (stored.size() != length) std::abort();
      kvx::TCommandPage again = Page();
      kvx::LoadCommands(again, model, stored, function, buttons);
      QString restored = stored;
      if (kvx::StoreCommands(again, model, restored, function, buttons, length) || restored != stored)
        std::abort();
    }
  }
  return 0;
}
