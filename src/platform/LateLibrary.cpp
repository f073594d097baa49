#include "platform/LateLibrary.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QSet>
#include <cstdio>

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

QString ProgramFolderFile(const QString& file) {
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  return (exe.isEmpty() ? QString() : QFileInfo(exe).absolutePath()) + u'/' + file;
}

namespace {

QMutex g_lock;
MissingLibraryHandler g_handler;

MissingLibraryHandler Handler() {
  QMutexLocker lock(&g_lock);
  return g_handler;
}

// Without a handler each library is named once.
void Tell(const TMissingLibrary& missing) {
  if (const MissingLibraryHandler handler = Handler()) {
    handler(missing);
    return;
  }
  static QSet<QString> told;
  {
    QMutexLocker lock(&g_lock);
    if (told.contains(missing.Library)) return;
    told.insert(missing.Library);
  }
  std::fprintf(stderr, "%s could not be loaded\n", qPrintable(missing.Library));
}

}  // namespace

MissingLibraryHandler SetMissingLibraryHandler(MissingLibraryHandler handler) {
  QMutexLocker lock(&g_lock);
  std::swap(g_handler, handler);
  return handler;
}

void ReportMissingLibrary(const TMissingLibrary& missing) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    Tell(missing);
    return;
  }
  QMetaObject::invokeMethod(
      app, [missing] { Tell(missing); }, Qt::QueuedConnection);
}

}  // namespace kvx
