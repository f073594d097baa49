#pragma once

#include <functional>

namespace kvx {

// True on the thread of the application object (or when there is none).
bool OnGuiThread();

// Runs `fn` on the GUI thread and returns when it has run: directly when
// called there, else as a queued call that the caller waits for. The GUI
// thread must keep its message loop running meanwhile.
void RunOnGuiThread(const std::function<void()>& fn);

}  // namespace kvx
