#pragma once

#include <QPointer>
#include <functional>
#include <map>

#include "monitor/MonitorPorts.h"

class QWidget;
class TMonitorMessageForm;

// The monitor's windows: one message window per message index, the main
// window brought to the front, and the active-message grid handed on.
class TMessageWindows : public TMonitorWindows {
 public:
  // `mainWindow` is brought to the front; `fontName` gives the monitor font.
  TMessageWindows(QWidget* mainWindow, std::function<QString()> fontName);
  ~TMessageWindows() override;

  // Receives the rows of `MessageGrid`.
  std::function<void(const TGridRows&)> OnMessageGrid;
  // The work area; the primary screen's available area unless set (tests).
  std::optional<QSize> FixedWorkArea;
  // Where the default picture is.
  QString AppDir;

  QSize WorkArea() const override;
  void OpenMessageWindow(int index, const TMessageWindowLook& look) override;
  // Before the window manager has framed the window, its frame is reckoned
  // as the main window's.
  QSize MessageWindowExtent(int index) const override;
  void CloseMessageWindow(int index) override;
  void RaiseMessageWindow(int index) override;
  void StyleMessageWindow(int index, const TMessageStyle& style) override;
  void BringApplicationToFront() override;
  void ShowMessageGrid(const TGridRows& rows) override;

  // The open window of message `index`, or null.
  TMonitorMessageForm* Window(int index) const;
  int Count() const { return static_cast<int>(windows_.size()); }
  void CloseAll();

 private:
  QWidget* mainWindow_;
  std::function<QString()> fontName_;
  std::map<int, QPointer<TMonitorMessageForm>> windows_;
};
