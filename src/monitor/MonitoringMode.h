#pragma once

#include "monitor/Monitor.h"

// What monitoring mode needs of the main window.
class TMonitoringShell {
 public:
  virtual ~TMonitoringShell() = default;
  virtual bool LoggedIn() const = 0;
  // The login command; it may be cancelled or fail.
  virtual void Login() = 0;
  virtual bool Online() const = 0;
  virtual void StartOnline() = 0;
  virtual void StopOnline() = 0;
  // Shows the messages panel with the blink timer running and the other
  // commands (the Monitor command too) disabled, or returns to the normal window.
  virtual void ShowMessagesPanel(bool shown) = 0;
};

// Monitoring mode: entered with a logged-in receiver and online mode, left
// through Exit, which deactivates every message first.
class TMonitoringMode {
 public:
  TMonitoringMode(TMonitor& monitor, TMonitoringShell& shell) : monitor_(monitor), shell_(shell) {}

  bool Running() const { return running_; }
  // Enters the mode, or leaves it (messages stay as they are).
  void MenuMonitorClick();
  void MonitorEndButtonClick();
  // One blink step; the window repaints `MessageGrid` itself.
  void BlinkTimerTimer();

 private:
  TMonitor& monitor_;
  TMonitoringShell& shell_;
  bool running_ = false;
};
