#pragma once

#include <QString>

#include "receiver/Workspace.h"

namespace kvx::test {

// Makes `appDir` the workspace's program folder, where its Rx.def and RxFncUS.def lie.
inline void SetProgramFolder(TWorkspace& ws, const QString& appDir) {
  ws.AppDir = appDir;
  ws.RxFunctions.AppDir = appDir;
  ws.RxFunctions.FileName = QStringLiteral("RxFncUS.def");
}

}  // namespace kvx::test
