#pragma once

namespace kvx {

// Installs the message handler of the windowed program: a modal QMessageBox,
// shown on the GUI thread also when a worker thread asks (the worker waits).
void InstallQtMessageHandler();

}  // namespace kvx
