#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <optional>

// What the status bar, the page markers and the edit commands are computed from.
struct TStatusInput {
  bool LoggedIn = false;
  bool Online = false;
  bool DataFileOpen = false;
  bool FileSaved = true;
  bool MemoryChanged = false;
  bool MonitorHasContent = false;
  bool MonitorSaved = true;
  bool MessagesPanelVisible = false;
  int ActivePage = 0;  // kvx::MainPage
  QString DeviceDescription;
  QString ConnectionText;
  QString DataFilePath;
  // Language text "saved".
  QString SavedText;
  // Failed attempts of a reception's read (TLinkState::ReceptionRetries), and
  // the language text that stands for "On-line" while there are any.
  int ReceptionRetries = 0;
  QString RetriesText;
};

// The five status panels, the page markers (a "*" shown after the caption;
// the caption itself is never touched) and the edit commands.
struct TStatusView {
  std::array<QString, 5> Panels;
  bool MemoryMarked = false;
  bool UserMarked = false;
  // Empty: the Monitoring page keeps its marker.
  std::optional<bool> MonitorMarked;
  // Empty: the edit commands stay as they are (monitoring mode sets them).
  std::optional<bool> EditingEnabled;

  bool operator==(const TStatusView&) const = default;
};

TStatusView ComputeStatus(const TStatusInput& in);

// Where the status refresh reads the state and shows the result: the main window.
class TStatusTarget {
 public:
  virtual ~TStatusTarget() = default;
  virtual TStatusInput StatusInput() const = 0;
  // Panels and markers.
  virtual void ApplyStatus(const TStatusView& view) = 0;
  // Add, Edit and Delete in the menu and on the tool bar.
  virtual void SetEditingEnabled(bool enabled) = 0;
};

// The status refresh. Not a thread: a request posts one refresh to the GUI
// thread's queue unless one is pending there already, so any number of
// requests in one handler give one refresh, a request during a refresh gives
// one more, and none is lost. Queued refreshes also run inside modal dialogs.
class TStatus : public QObject {
  Q_OBJECT

 public:
  explicit TStatus(TStatusTarget& target, QObject* parent = nullptr);

  // After this is set the next refresh is the last one.
  bool StopRequested = false;

  void RequestRefresh();
  void RefreshStatus();
  void EnableEditing();
  void DisableEditing();

  bool Pending() const { return pending_; }
  bool Stopped() const { return stopped_; }

 private:
  void Run();

  TStatusTarget& target_;
  bool pending_ = false;
  bool stopped_ = false;
};
