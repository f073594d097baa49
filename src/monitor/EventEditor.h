#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "monitor/MonitorData.h"
#include "platform/PopisType.h"
#include "platform/Refusal.h"
#include "receiver/TxButtonsState.h"
#include "receiver/TxTypes.h"

namespace kvx {

// The controls of the event dialog as values.
struct TEventEditState : TTxButtonsState {
  int UserID = 0;
  std::array<QString, 4> User;
  QString Code;    // KodEdit
  QString TxType;  // TypCombo's text
  QStringList TxTypeItems;
  QString Buttons;  // BtnCombo's text
};

// The event dialog without its window: the transmitter types of "Tx.def"
// (input types for prefixes beginning with "A"), the buttons or inputs of
// the chosen type and the code check. The dialog mirrors the state.
class TEventEditor {
 public:
  explicit TEventEditor(const PopisType& languageTable) : languageTable_(languageTable) {}

  QString AppDir;
  QString TxFileName = kTxDefFileName;

  TTxTypes TxTypes;
  int TypeFound = 0;
  int CurrentEventTxType = 0;
  TEventEditState State;

  // Loads `event` (reads the types anew). The code check may refuse the event's own code.
  std::optional<TRefusal> FormShow(const TEvent& event);
  void FillTypeCombo();
  void SelectTypeByCode();
  void ShowButtons();
  void ButtonsToDigit();
  std::optional<TRefusal> CheckCode();

  // The handlers of user changes, after the state took the new values.
  std::optional<TRefusal> KodEditExit() { return CheckCode(); }
  void TypComboChange();
  void BtnComboChange();
  void InputRadioClick();

  // Writes code and buttons into `event`; an invalid code was first put
  // back to the event's own one (the refusal is still shown).
  std::optional<TRefusal> OKButtonClick(TEvent& event);

  // The digit an input text of an "A" code shows as ("A=1,B=0" -> "6"), and back.
  static QString InputTextToDigit(const QString& code, const QString& buttons);
  static QString DigitToInputText(const QString& code, const QString& digit);

 private:
  // The type named by TypCombo (the last of that name), else -1.
  int NamedType() const;
  const TTx& LayoutType() const;

  const PopisType& languageTable_;
  QString eventCode_;
};

}  // namespace kvx
