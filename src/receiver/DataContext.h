#pragma once

#include <QString>

#include "platform/PopisType.h"
#include "receiver/Data.h"
#include "receiver/Device.h"

class TRxFnc;

namespace kvx {

// What the codec and the data-file operations work on, owned elsewhere: the
// receiver's model and images (TRx), and the workspace's records, function
// table, language table, program folder (where Rx.def lies) and login. The
// operations need no window; TWorkspace::Context makes one of these.
struct DataContext {
  TDevice& Device;
  QString& Image;
  QString& EncodedImage;
  TRecords& Records;
  TRxFnc& RxFunctions;
  const PopisType& LanguageTable;
  const QString& AppDir;
  // A receiver is logged in: its model and capacity hold over files and
  // blank memories.
  const bool& LoggedIn;
  // Its capacity in records, while one is logged in.
  const int& Capacity;
};

}  // namespace kvx
