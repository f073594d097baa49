#pragma once

#include <QString>
#include <array>
#include <vector>

#include "monitor/MonitorData.h"
#include "monitor/MonitorPorts.h"
#include "platform/GridRows.h"
#include "platform/PopisType.h"

// The event monitor: the user's messages with their activation and
// deactivation events, matched against every reception in monitoring mode.
// Grid rows carry message numbers (or event numbers) in Positions; every
// operation that takes a row checks that number before it uses it.
class TMonitor {
 public:
  TMonitor(const PopisType& languageTable, TMonitorWindows& windows, TAlarmSound& sound, const TClock& clock,
           TMonitorPage& page, TMonitorDialogs& dialogs);

  bool OnlineBefore = false;
  std::vector<TMonitorData> Messages;  // index = Number - 1
  bool AddToActivation = true;
  int AddTarget = -1;  // message index the add commands add to
  QString FileName;
  bool Saved = true;
  bool HasContent = false;
  int ActiveCount = 0;
  bool BlinkPhase = false;
  std::vector<TWindowSlot> WindowSlots;

  // Loads FileName when that file exists (forgetting the name when it cannot
  // be read), else only refreshes the message list.
  void Init();

  // --- Reception, activation, blinking
  // Prijem, "reception": a transmitter heard in online mode.
  void Prijem(const QString& code, const QString& button);
  // TlacitkaSouhlasi, "buttons agree": a reception's buttons match an event's.
  static bool TlacitkaSouhlasi(const QString& a, const QString& b);
  // The button text a reception is matched with: input texts for codes of input types ("A...").
  static QString InputButtonText(const QString& code, const QString& button);
  // AktivujZpravu, DeaktivujZpravu: "activate", "deactivate message".
  void AktivujZpravu(int index);
  void DeaktivujZpravu(int index);
  // BlikniOkna, "blink the windows": the message windows' colour toggle.
  void BlikniOkna();
  // The slot a new message window takes: the lowest free one, else a new one
  // placed after the last within the work area: to the right of the last
  // slot's window, or below the tallest window of the last row.
  int FreeWindowSlot();

  // --- Monitoring mode: `MessageGrid`
  // Header, then each active message in the row of its order (one blank row
  // when none is active); Positions hold the message numbers. The tick
  // column's cells are empty: the grid paints the tick boxes.
  TGridRows MessageGridRows() const;
  static constexpr int kTickColumn = 0;
  // The header and typical values of the message, monitor and event grids
  // alone, as their rows give them.
  static TGridRows MessageGridHead(const PopisType& texts);
  static TGridRows MonitorGridHead(const PopisType& texts);
  static TGridRows EventGridHead(const PopisType& texts, const std::array<QString, 5>& userNames,
                                 const std::array<bool, 5>& userVisible);
  // Hands the rows to the windows.
  void MessageGridRefresh();
  // Ticks or unticks the listed messages, from row 1 up to the first row without a message.
  void SelectAll(const TGridRows& rows, bool checked);
  void ToggleChecked(const TGridRows& rows, int row);
  // Deactivates the ticked messages of `rows` (numbers collected first).
  void Deactive(const TGridRows& rows);
  // Deactivates every active message: closes its window, silences the sound.
  void DeactivateAll();

  // --- Set-up editing (outside monitoring mode)
  // PridejZpravu, PridejEvent: "add message", "add event".
  void PridejZpravu();
  // Edituj, Odstran ("edit", "remove"): the messages of the selected rows
  // topRow..bottomRow of `MonitorGrid`.
  void Edituj(const TGridRows& monitorGrid, int topRow, int bottomRow);
  void Odstran(const TGridRows& monitorGrid, int topRow, int bottomRow);
  void PridejEvent(const QString& code, const QString& buttons, bool edit);
  // Where the add commands add: the message of `row`, or a new one made through
  // the message dialog when the row has none. False when there is none (the dialog was cancelled).
  bool ChooseAddTarget(const TGridRows& monitorGrid, int row, bool activation);
  // Adds the events of the picked rows topRow..bottomRow of a view, reading
  // code and buttons from the given columns (-1: the view does not show it, nothing is added).
  void PickEvents(const TGridRows& view, int topRow, int bottomRow, int codeColumn, int buttonsColumn);
  void EditActive(int messageIndex, int eventIndex);
  void EditDeactive(int messageIndex, int eventIndex);
  void RemoveActive(int messageIndex, int eventIndex);
  void RemoveDeactive(int messageIndex, int eventIndex);
  // Copies the user number and texts of the matching records of the open
  // data file into every event and has both event grids rebuilt; without an
  // open file the events stay as they were.
  void CommentRefresh();

  // `MonitorGrid`: the messages sorted by column sortCol (0..6; others keep
  // their order), ascending when sortUp; equal keys keep their order. The
  // colour column's cells are empty: the grid paints the colour.
  TGridRows MonitorGridRefresh(int sortCol, bool sortUp) const;
  static constexpr int kColourColumn = 2;
  // `ActiveGrid` / `DeactiveGrid` of message `number`: code, buttons and the
  // user number and User1..User4 where `userVisible` shows them, headed
  // by `userNames`. Positions hold the event numbers.
  TGridRows ActiveGridRefresh(int number, const std::array<QString, 5>& userNames,
                              const std::array<bool, 5>& userVisible) const;
  TGridRows DeactiveGridRefresh(int number, const std::array<QString, 5>& userNames,
                                const std::array<bool, 5>& userVisible) const;

  // The message index of a data row (from 1) of a grid, -1 when the row has no current message.
  int MessageIndexAt(const TGridRows& rows, int row) const;
  // Message indices of the grid rows from topRow to bottomRow, up to the first row without one.
  std::vector<int> SelectedIndices(const TGridRows& monitorGrid, int topRow, int bottomRow) const;
  // The data row (from 1) whose number is `number`, 0 when none.
  static int RowOfNumber(const TGridRows& rows, int number);

  // --- The monitoring file
  // Uloz, UlozJako, Nacti: "save", "save as", "load" the set-up.
  bool Uloz();
  // Reads `fileName` into a new set-up and takes it, with the name, only when
  // the whole file was read; otherwise the set-up, name and flags stay.
  bool Nacti(const QString& fileName);
  // The save dialog, then Uloz; false, with the name unchanged, when the
  // dialog is cancelled.
  bool UlozJako();

 private:
  bool ValidIndex(int index) const;
  std::vector<TEvent>* EventList(int messageIndex, bool activation);
  void EditEvent(int messageIndex, int eventIndex, bool activation);
  void RemoveEvent(int messageIndex, int eventIndex, bool activation);
  TGridRows EventGridRows(int number, bool activation, const std::array<QString, 5>& userNames,
                          const std::array<bool, 5>& userVisible) const;
  void SetupChanged();
  void ClearChangedThisReception();

  const PopisType& languageTable_;
  TMonitorWindows& windows_;
  TAlarmSound& sound_;
  const TClock& clock_;
  TMonitorPage& page_;
  TMonitorDialogs& dialogs_;
};
