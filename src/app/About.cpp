#include "app/About.h"

QString GetFileVersionText() {
  return QStringLiteral("%1.%2.%3.%4")
      .arg(KVX_VERSION_MAJOR)
      .arg(KVX_VERSION_MINOR)
      .arg(KVX_VERSION_PATCH)
      .arg(KVX_VERSION_TWEAK);
}
