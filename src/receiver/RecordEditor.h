#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "platform/PopisType.h"
#include "platform/Refusal.h"
#include "receiver/CommandBlocks.h"
#include "receiver/Data.h"
#include "receiver/Device.h"
#include "receiver/RxFunkce.h"
#include "receiver/TxButtonsState.h"
#include "receiver/TxTypes.h"

namespace kvx {

// TRele, "relay": working state of a multi-relay record: the relay shown and working copies
// of the function and time fields.
struct TRele {
  int Number = 1;
  QString Functions;
  QString Times;
};

// The field lengths of the model's record template; 0 leaves a field as the
// editor makes it.
struct TFieldLengths {
  int Serial = 0;
  int Buttons = 0;
  int Function = 0;
  int Channels = 0;
  int Time = 0;
  int Data = 0;

  static TFieldLengths OfBlankRecord(const TDevice& device);
};

// What the record commands hand the editor before showing it.
struct TEditorSetup {
  QString AppDir;
  QString TxFileName = kTxDefFileName;
  const TRxFnc* RxFnc = nullptr;
  int Outputs = 0;
  TFieldLengths FieldLengths;
};

// The controls of the record editor as values: what the dialog shows and
// what the user changed.
struct TEditState : TTxButtonsState {
  int UserID = 0;
  std::array<QString, 4> User;
  QString Position;
  QString Code;  // type prefix and serial
  QString TxType;
  QStringList TxTypeItems;
  QString Buttons;
  bool Multi = false;
  QStringList RelayItems;
  int RelayIndex = -1;
  QStringList FunctionItems;
  QString FunctionName;
  int FunctionIndex = -1;
  bool TimeEnabled = false;
  int Minutes = 0;
  int Seconds = 0;
  int Milliseconds = 0;
  int ChannelsEnabled = 0;  // boxes CH 1 to this one can be changed
  std::array<bool, 8> Channels{};
  TCommandPage Projector;
  int Page = 0;  // 0 Projector Control, 1 User Information
};

// The record editor without its window: loads a record into the state,
// runs the handlers on it, and on OK checks a copy of the record and writes
// it back. The dialog mirrors the state into its controls.
class TRecordEditor {
 public:
  explicit TRecordEditor(const PopisType& languageTable) : languageTable_(languageTable) {}

  // Set by the caller.
  QString AppDir;
  QString TxFileName = kTxDefFileName;
  const TRxFnc* RxFnc = nullptr;
  int Outputs = 0;
  TFieldLengths FieldLengths;
  void Setup(const TEditorSetup& setup);

  TTxTypes TxTypes;
  int TypeFound = 0;
  int CurrentTxType = 0;
  TRele Relay;
  TEditState State;

  // Loads `record` (reads the transmitter types anew).
  void FormShow(const TData& record);
  // Notes what the controls show of the loaded record: a field whose
  // controls still show it at OK is stored as the record held it, whatever
  // the dialog could not show of it. FormShow notes the state it made; a
  // dialog whose controls cannot hold every value notes what they show.
  void NoteShownState() { shown_ = State; }

  std::optional<TRefusal> CheckSerial();
  void FillTypeCombo();
  void ApplyTxType();
  void ButtonsToCode();
  void UpdateFunctionList();
  void UpdateTimeControls();
  void ShowTime();
  void TimeEditExit();

  // The handlers of user changes, after the state took the new values.
  std::optional<TRefusal> KodEditExit();
  void TypComboChange();
  void BtnComboChange();
  void InputRadioClick();
  void FunkceComboChange();
  void ReleComboChange();
  void PageControl1Change();
  void Timer1Timer();

  // Checks and stores; `record` changes only when nothing is refused.
  std::optional<TRefusal> OKButtonClick(TData& record);

  // The type that gives the layout: the one the type box names, else the
  // first of the file, else the built-in one.
  const TTx& CurrentType() const;
  const TTx& LayoutType(int index) const;
  // The time boxes in 100 ms units.
  int TimeUnits() const;

 private:
  QString Model() const;
  // Stores the shown relay's function and, when it carries one, its time;
  // false when the function name has no code.
  bool StoreShownRelay();
  std::array<int, 3> TimeBoxes() const;
  // The time boxes hold what ShowTime put there, for a record with content.
  bool TimeAsShown() const;
  // The box shows the name of the record's own function code: OK keeps that
  // code, whether the name has a code of its own or not.
  bool FunctionAsStored() const;
  // The function code that the box stands for; empty when its name has none.
  QString ShownFunctionCode() const;
  // The record's function stays in the box, also when its list does not hold
  // it (a code without a name, or a name of the other list), until the user
  // picks another or the list changes.
  bool FunctionKept() const;
  std::optional<TRefusal> CheckTexts() const;
  // The fields the editor changed, at the model's lengths.
  void FitFields(TData& record) const;

  const PopisType& languageTable_;
  TData stored_;
  TEditState shown_;
  TCommandPage shownProjector_;
  std::optional<std::array<int, 3>> shownTime_;
  // The name of a record's function as loaded, and the list it came with
  // (none while the dialog is being loaded).
  struct TKeptFunction {
    QString Name;
    std::optional<QStringList> Items;
  };
  std::optional<TKeptFunction> keptFunction_;
};

}  // namespace kvx
