#pragma once

#include "app/LanguageFile.h"
#include "platform/PopisType.h"

namespace kvx::test {

// A language table whose text n reads "T<n>" for every number the program
// reads, so that a test sees which text a message used.
inline PopisType NumberedLanguage() {
  PopisType table;
  table.Resize(kLanguageTableMinSize);
  for (int n = 0; n < kLanguageTableMinSize; ++n) table.Set(n, QStringLiteral("T%1").arg(n));
  return table;
}

}  // namespace kvx::test
