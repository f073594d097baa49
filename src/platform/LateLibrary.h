#pragma once

#include <QString>
#include <functional>

namespace kvx {

// A library loaded when the program first needs it instead of at start-up,
// where its loading would delay the first window. It stays loaded for the
// run.
class LateLibrary {
 public:
  // `file` as the loader takes it: a system library's name, or a path.
  explicit LateLibrary(const char* file);

  // Null when the library or the entry is missing.
  template <class F>
  void Bind(const char* name, F& entry) {
    entry = reinterpret_cast<F>(Symbol(name));
  }

  // Why it cannot be used: the loader's error or the first entry not found;
  // empty when it loaded and every entry bound so far was found.
  const QString& Missing() const { return missing_; }

 private:
  void* Symbol(const char* name);

  void* handle_ = nullptr;
  QString missing_;
};

// `file` in the program's own folder, the executable's, where the program
// keeps the libraries it brings.
QString ProgramFolderFile(const QString& file);

// What does not work without a library that could not be loaded.
enum class TLibraryUse { Pictures, Sounds, Printing };

struct TMissingLibrary {
  // Its file name, as the loader looks for it (a path for the program's own).
  QString Library;
  // What it reads, for the user: "JPEG", "WAV"; empty when all of its use
  // goes (ALSA: every sound; the print library: every print).
  QString Kind;
  TLibraryUse Use = TLibraryUse::Pictures;
};

using MissingLibraryHandler = std::function<void(const TMissingLibrary&)>;

// Installs what tells the user of a missing library and returns the one it
// replaces.
MissingLibraryHandler SetMissingLibraryHandler(MissingLibraryHandler handler);

// Says that `missing` is needed now and could not be loaded; called at every
// use that fails for it, so the handler decides what to say how often. From
// any thread: the handler runs later on the GUI thread, from its event loop,
// never inside the caller's work (which may be half done). Without a
// handler, or without an application, a line on standard error.
void ReportMissingLibrary(const TMissingLibrary& missing);

}  // namespace kvx
