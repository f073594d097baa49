#pragma once

#include <QString>

#include "platform/PopisType.h"
#include "receiver/Data.h"
#include "receiver/Device.h"

class TRxFnc;

namespace kvx {

// What the codec and the data-file operations work on, owned elsewhere: the
// receiver's model and images (TRx), the records and the function table (the
// main window), the language table, and where Rx.def lies. The operations
// need no window; the main window fills one of these and calls them.
struct DataContext {
  TDevice& Device;
  QString& Image;
  QString& EncodedImage;
  TRecords& Records;
  TRxFnc& RxFunctions;
  const PopisType& LanguageTable;
  QString AppDir;
  // A receiver is logged in: its model and capacity hold over files and
  // blank memories.
  bool LoggedIn = false;
};

}  // namespace kvx
