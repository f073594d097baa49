#pragma once

#include "platform/PopisType.h"

namespace kvx::test {

// A language table whose text n reads "T<n>", so that a test sees which text
// a message used.
inline PopisType NumberedLanguage() {
  PopisType table;
  table.Resize(303);
  for (int n = 0; n < 303; ++n) table.Set(n, QStringLiteral("T%1").arg(n));
  return table;
}

}  // namespace kvx::test
