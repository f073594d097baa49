#pragma once

#include <QSet>
#include <QString>

#include "platform/LateLibrary.h"
#include "platform/PopisType.h"

// While alive, tells the user of each library that could not be loaded at
// its first use, once per run: a warning box saying what does not work
// without it (pictures of a kind, sounds or printing) and naming the library.
class TLibraryNotice {
 public:
  explicit TLibraryNotice(const PopisType& texts);
  // Puts back the handler it replaced.
  ~TLibraryNotice();
  TLibraryNotice(const TLibraryNotice&) = delete;
  TLibraryNotice& operator=(const TLibraryNotice&) = delete;

 private:
  void Tell(const kvx::TMissingLibrary& missing);

  const PopisType& texts_;
  QSet<QString> told_;
  kvx::MissingLibraryHandler previous_;
};
