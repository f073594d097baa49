#include "monitor/MonitoringMode.h"

void TMonitoringMode::MenuMonitorClick() {
  if (running_) {
    if (!monitor_.OnlineBefore) shell_.StopOnline();
    shell_.ShowMessagesPanel(false);
    running_ = false;
    return;
  }
  if (!shell_.LoggedIn()) shell_.Login();
  if (!shell_.LoggedIn()) return;
  monitor_.OnlineBefore = shell_.Online();
  if (!shell_.Online()) shell_.StartOnline();
  if (!shell_.Online()) return;
  running_ = true;
  shell_.ShowMessagesPanel(true);
  monitor_.MessageGridRefresh();
}

void TMonitoringMode::MonitorEndButtonClick() {
  monitor_.DeactivateAll();
  if (running_) MenuMonitorClick();
}

void TMonitoringMode::BlinkTimerTimer() {
  monitor_.BlinkPhase = !monitor_.BlinkPhase;
  monitor_.BlikniOkna();
}
