#pragma once

#include <array>
#include <functional>

#include "link/LinkHold.h"

// The main window's commands whose enabled state follows the program's
// state: menu items, the three menus that monitoring mode closes, the tool
// buttons, the online panel's Add button and the pick items that need a
// source to pick from.
enum class TCommand {
  MenuNew,
  MenuOpen,
  MenuSave,
  MenuAdd,
  MenuEdit,
  MenuDelete,
  MenuCommSetup,
  MenuLogin,
  MenuPassChange,
  MenuUpload,
  MenuDownload,
  MenuOnline,
  MenuMonitor,
  MFile,
  MEdit,
  MCommunication,
  ToolButtonNew,
  ToolButtonOpen,
  ToolButtonSave,
  ToolButtonAdd,
  ToolButtonEdit,
  ToolButtonDelete,
  ToolButtonLogin,
  ToolButtonUpload,
  ToolButtonDownload,
  ToolButtonOnline,
  ToolButtonMonitor,
  BtnAdd,
  AddPopupMemory,
  AddPopupUser,
  Count  // not a command: the number of them
};
inline constexpr int kCommandCount = static_cast<int>(TCommand::Count);

// A tool button runs its menu item's command and follows its state.
struct TToolButtonCommand {
  TCommand Button;
  TCommand Item;
};
inline constexpr std::array<TToolButtonCommand, 11> kToolButtons{{
    {TCommand::ToolButtonNew, TCommand::MenuNew},
    {TCommand::ToolButtonOpen, TCommand::MenuOpen},
    {TCommand::ToolButtonSave, TCommand::MenuSave},
    {TCommand::ToolButtonAdd, TCommand::MenuAdd},
    {TCommand::ToolButtonEdit, TCommand::MenuEdit},
    {TCommand::ToolButtonDelete, TCommand::MenuDelete},
    {TCommand::ToolButtonLogin, TCommand::MenuLogin},
    {TCommand::ToolButtonUpload, TCommand::MenuUpload},
    {TCommand::ToolButtonDownload, TCommand::MenuDownload},
    {TCommand::ToolButtonOnline, TCommand::MenuOnline},
    {TCommand::ToolButtonMonitor, TCommand::MenuMonitor},
}};

// What the enabled commands follow.
struct TCommandState {
  // Add, Edit and Delete as the last status refresh outside monitoring mode
  // decided them (EditCommandsEnabled); monitoring mode leaves them so.
  bool Editing = false;
  TLinkHold LinkCommand = TLinkHold::None;
  // Online mode is starting: every communication command waits for it.
  bool OnlineStarting = false;
  // Online mode reads a reception (its retry wait included).
  bool OnlineBusy = false;
  // Monitoring mode: the messages panel is shown.
  bool MonitoringMode = false;
  // The last reception can be added (BtnAdd), as online mode decided at the
  // reception; an add that has ended and the pick window take it back.
  bool ReceptionAddable = false;
  // A receiver logged in and a data file open, as the Monitoring page's Add
  // buttons found them when they opened the pick items.
  bool LoggedIn = false;
  bool DataFileOpen = false;
};

// Changes the window's command state; the commands show the change at once.
using TCommandStateChange = std::function<void(const std::function<void(TCommandState&)>&)>;

using TCommandSet = std::array<bool, kCommandCount>;

// Every command's enabled state.
TCommandSet EnabledCommands(const TCommandState& state);

// Add, Edit and Delete on `page` (kvx::MainPage).
bool EditCommandsEnabled(int page, bool loggedIn, bool dataFileOpen);
