#pragma once

#include <QString>

namespace kvx {

// A system library loaded when the program first needs it instead of at
// start-up, where its loading would delay the first window. It stays loaded
// for the run.
class LateLibrary {
 public:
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

}  // namespace kvx
