#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>
#include <optional>

#include "monitor/MonitorData.h"
#include "monitor/MonitorStyle.h"
#include "platform/GridRows.h"
#include "receiver/Data.h"

// What the monitor hands a message window when it opens one.
struct TMessageWindowLook {
  QString Caption;
  QString Text;
  QString PictureFile;  // may be missing or undecodable: the window keeps its default picture
  TMessageStyle Style;
  int Top = 0;
  int Left = 0;
};

// The message windows, the application window and the active-message grid,
// as the monitor reaches them. Windows are known by their message's index.
class TMonitorWindows {
 public:
  virtual ~TMonitorWindows() = default;
  // The screen without the task bar.
  virtual QSize WorkArea() const = 0;
  virtual void OpenMessageWindow(int index, const TMessageWindowLook& look) = 0;
  // The room the open window of message `index` takes on the screen, frame
  // included; empty when it has none.
  virtual QSize MessageWindowExtent(int index) const = 0;
  virtual void CloseMessageWindow(int index) = 0;
  virtual void RaiseMessageWindow(int index) = 0;
  virtual void StyleMessageWindow(int index, const TMessageStyle& style) = 0;
  // Must not fail when the main window cannot take the focus.
  virtual void BringApplicationToFront() = 0;
  // The rows of `MessageGrid` (see TMonitor::MessageGridRefresh).
  virtual void ShowMessageGrid(const TGridRows& rows) = 0;
};

// The sound worker as the monitor drives it.
class TAlarmSound {
 public:
  virtual ~TAlarmSound() = default;
  virtual void SetSound(int kind, const QString& file) = 0;
  virtual void Silence() = 0;
};

class TClock {
 public:
  virtual ~TClock() = default;
  virtual QDateTime Now() const = 0;
};

// The Monitoring page and the rest of the program as the set-up operations
// reach them.
class TMonitorPage {
 public:
  virtual ~TMonitorPage() = default;
  virtual void RequestStatusRefresh() = 0;
  // The set-up changed: rebuild `MonitorGrid` (TMonitor::MonitorGridRefresh)
  // and select the previously selected message again.
  virtual void MonitorGridChanged() = 0;
  // Rebuild `ActiveGrid` or `DeactiveGrid` for the selected message.
  virtual void EventGridChanged(bool activation) = 0;
  // The records of the open data file; null while none is open.
  virtual const TRecords* OpenRecords() const = 0;
};

// The modal dialogs. Each works on the caller's copy and returns 1 (OK) or
// 2 (Cancel); the copy is taken over only on 1.
class TMonitorDialogs {
 public:
  virtual ~TMonitorDialogs() = default;
  virtual int RunMessageDialog(TMessageFields& fields) = 0;
  virtual int RunEventDialog(TEvent& event) = 0;
  // The save dialog for monitoring files, starting at `fileName`; nothing when cancelled.
  virtual std::optional<QString> ChooseSaveFile(const QString& fileName) = 0;
};
