#pragma once

#include <QString>
#include <array>
#include <vector>

#include "platform/MessageBox.h"
#include "receiver/DataContext.h"
#include "receiver/RecordEditor.h"

namespace kvx {

// Shows the record editor modally on one record: IdOk when the record was
// written back, IdCancel when the user cancelled. `captions` (user number, User1
// to User4) are set when given.
class TEditorRunner {
 public:
  virtual ~TEditorRunner() = default;
  virtual int Edit(const TEditorSetup& setup, const std::array<QString, 5>* captions, TData& record) = 0;
};

// What the record commands need of the main window.
class TRecordShell {
 public:
  virtual ~TRecordShell() = default;
  virtual void RefreshViews() = 0;
  // The user data of the battery list, the history and the monitor's events.
  virtual void RefreshUserInfo() = 0;
  virtual void RefreshBatteryUserInfo() = 0;
  virtual void RequestStatusRefresh() = 0;
};

// The flags the record commands change.
struct TRecordFlags {
  bool& FileSaved;
  bool& MemoryChanged;
};

// Add, Edit, Delete and Add last received on the records of the Memory or
// File view; all but Delete need the function table. Rows are given by the record positions they carry (0 for
// a row without a record).
class TRecordCommands {
 public:
  TRecordCommands(DataContext& ctx, TRecordFlags flags, TRecordShell& shell, TEditorRunner& editor)
      : ctx_(ctx), flags_(flags), shell_(shell), editor_(editor) {}

  // The captions of the editor's user boxes (TMainForm.UserColumnNames).
  std::array<QString, 5> UserColumnNames;

  // Every position is checked before anything changes: a selection with a
  // row outside 1 to Positions changes nothing.
  void MenuDeleteClick(bool gridShown, const std::vector<int>& selected);
  void MenuEditClick(bool gridShown, const std::vector<int>& selected);
  // `sourcePosition`: the position of the first selected row, copied into
  // the new record (0: none, the new record starts cleared).
  void MenuAddClick(int sourcePosition);
  // The last received transmitter; true when the Add button stays enabled.
  bool BtnAddClick(const QString& lastTx, const QString& lastButtons);

  TEditorSetup EditorSetup() const;

 private:
  bool ValidPositions(const std::vector<int>& positions) const;
  // The editor needs the function table: without one (a file that cannot be
  // read) the records could take a wrong code or time, so it says why and
  // the command stops.
  bool EditorHasTable() const;
  // The first empty position with the end-mark bookkeeping done; 0 after
  // text 94 when there is none.
  int TakeFreePosition();
  void MarkChanged();

  DataContext& ctx_;
  TRecordFlags flags_;
  TRecordShell& shell_;
  TEditorRunner& editor_;
};

}  // namespace kvx
