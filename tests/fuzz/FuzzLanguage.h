#pragma once

#include "app/LanguageFile.h"
#include "platform/MessageBox.h"
#include "platform/PopisType.h"

// An empty language table of the full size, made once; every message is
// answered OK so that no dialog waits.
inline const PopisType& FuzzLanguage() {
  static const PopisType* table = [] {
    auto* t = new PopisType;
    t->Resize(kLanguageTableMinSize);
    kvx::SetMessageHandler([](const kvx::MessageRequest&) { return static_cast<int>(kvx::IdOk); });
    return t;
  }();
  return *table;
}
