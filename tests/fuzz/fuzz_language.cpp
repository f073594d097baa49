#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/LanguageFile.h"
#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "platform/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    kvx::SetMessageHandler([](const kvx::MessageRequest&) { return int(kvx::IdOk); });
    return true;
  }();
  (void)quiet;

  kvx::LineReader reader;
  reader.SetText(kvx::CodePage::ToUnicode(
      QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))));
  PopisType table;
  ReadLanguage(reader, table);
  if (table.Size() < kLanguageTableMinSize) std::abort();
  for (int n = 0; n < kLanguageTableMinSize; ++n) (void)table[n].size();
  return 0;
}
