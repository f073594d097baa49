#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "monitor/MonitorPorts.h"
#include "platform/forms/LazyWindow.h"

class QWidget;
class TMonitorEditForm;
class TMonitorEventEditForm;

// The monitor's dialogs: the message and event dialogs shown modally, and
// the save and open dialogs of monitoring files (replaceable in tests).
class TMonitorDialogRunner : public TMonitorDialogs {
 public:
  static QStringList MonitorFilters();

  explicit TMonitorDialogRunner(QWidget* parent) : parent_(parent) {}

  TLazyWindow<TMonitorEditForm>* MessageForm = nullptr;
  TLazyWindow<TMonitorEventEditForm>* EventForm = nullptr;
  // Folder and name of the type file of the event dialog.
  QString AppDir;
  // The user column names for the event dialog's user labels.
  std::function<std::array<QString, 5>()> UserCaptions;

  std::function<std::optional<QString>(const QString& fileName)> SaveChooser;
  std::function<std::optional<QString>(const QString& fileName)> OpenChooser;

  int RunMessageDialog(TMessageFields& fields) override;
  int RunEventDialog(TEvent& event) override;
  std::optional<QString> ChooseSaveFile(const QString& fileName) override;
  std::optional<QString> ChooseOpenFile(const QString& fileName);

 private:
  std::optional<QString> RunFileDialog(bool save, const QString& fileName);

  QWidget* parent_;
};
