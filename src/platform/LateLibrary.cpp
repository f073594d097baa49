#include "platform/LateLibrary.h"

#include <dlfcn.h>

namespace kvx {

LateLibrary::LateLibrary(const char* file) : handle_(dlopen(file, RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) missing_ = QString::fromLocal8Bit(dlerror());
}

void* LateLibrary::Symbol(const char* name) {
  if (!handle_) return nullptr;
  void* entry = dlsym(handle_, name);
  if (!entry && missing_.isEmpty()) missing_ = QString::fromLocal8Bit(name) + QStringLiteral(" not found");
  return entry;
}

}  // namespace kvx
