#pragma once

#include "platform/PopisType.h"

namespace kvx::test {

// A language table whose text n reads "T<n>", so that a test sees which text
// a message used.
inline PopisType NumberedLanguage() {
  PopisType table;
  table.Resize(320);
  for (int n = 0; n < table.Size(); ++n) table.Set(n, QStringLiteral("T%1").arg(n));
  return table;
}

}  // namespace kvx::test
