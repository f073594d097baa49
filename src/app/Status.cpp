#include "app/Status.h"

#include "app/CommandStates.h"

TStatusView ComputeStatus(const TStatusInput& in) {
  TStatusView v;
  v.Panels[1] = in.ConnectionText;
  if (in.LoggedIn) {
    v.Panels[0] = in.DeviceDescription;
    v.MemoryMarked = in.MemoryChanged;
  }
  if (in.ReceptionRetries > 0)
    v.Panels[2] = in.RetriesText;
  else if (in.Online)
    v.Panels[2] = QStringLiteral("On-line");
  if (in.DataFileOpen) {
    if (in.FileSaved)
      v.Panels[3] = in.SavedText;
    else
      v.UserMarked = true;
    v.Panels[4] = in.DataFilePath;
  }
  if (in.MonitorHasContent) v.MonitorMarked = !in.MonitorSaved;
  if (in.MessagesPanelVisible) return v;
  v.EditingEnabled = EditCommandsEnabled(in.ActivePage, in.LoggedIn, in.DataFileOpen);
  return v;
}

TStatus::TStatus(TStatusTarget& target, QObject* parent) : QObject(parent), target_(target) {}

void TStatus::RequestRefresh() {
  if (pending_ || stopped_) return;
  pending_ = true;
  QMetaObject::invokeMethod(this, &TStatus::Run, Qt::QueuedConnection);
}

void TStatus::Run() {
  pending_ = false;
  if (stopped_) return;
  if (StopRequested) stopped_ = true;
  RefreshStatus();
}

void TStatus::RefreshStatus() {
  const TStatusView view = ComputeStatus(target_.StatusInput());
  target_.ApplyStatus(view);
  if (!view.EditingEnabled) return;
  if (*view.EditingEnabled)
    EnableEditing();
  else
    DisableEditing();
}

void TStatus::EnableEditing() { target_.SetEditingEnabled(true); }
void TStatus::DisableEditing() { target_.SetEditingEnabled(false); }
