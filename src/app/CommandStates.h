#pragma once

#include <array>
#include <functional>

#include "link/LinkHold.h"

// The main window's commands whose enabled state follows the program's
// state, one row each. Everything else about them derives from this table:
// the enumerators of TCommand, the tool buttons' items (kToolButtons), the
// object names (CommandName) and, in the main window, the menu items, menus
// and tool pictures. A row is one of
//   ITEM(Name)               a menu item of the layout, the QAction `Name`
//   MENU(Name)               a menu that monitoring mode closes, the QMenu `Name`
//   TOOL(Name, Item, Glyph)  a tool button: it runs the menu item `Item`,
//                            follows its state and shows TToolGlyph::Glyph
//   OTHER(Name)              a control that the window or a part makes
// `Name` is the enumerator and the control's object name.
#define KVX_COMMANDS(ITEM, MENU, TOOL, OTHER)      \
  ITEM(MenuNew)                                    \
  ITEM(MenuOpen)                                   \
  ITEM(MenuSave)                                   \
  ITEM(MenuAdd)                                    \
  ITEM(MenuEdit)                                   \
  ITEM(MenuDelete)                                 \
  ITEM(MenuCommSetup)                              \
  ITEM(MenuLogin)                                  \
  ITEM(MenuPassChange)                             \
  ITEM(MenuUpload)                                 \
  ITEM(MenuDownload)                               \
  ITEM(MenuOnline)                                 \
  ITEM(MenuMonitor)                                \
  MENU(MFile)                                      \
  MENU(MEdit)                                      \
  MENU(MCommunication)                             \
  TOOL(ToolButtonNew, MenuNew, New)                \
  TOOL(ToolButtonOpen, MenuOpen, Open)             \
  TOOL(ToolButtonSave, MenuSave, Save)             \
  TOOL(ToolButtonAdd, MenuAdd, Add)                \
  TOOL(ToolButtonEdit, MenuEdit, Edit)             \
  TOOL(ToolButtonDelete, MenuDelete, Delete)       \
  TOOL(ToolButtonLogin, MenuLogin, Login)          \
  TOOL(ToolButtonUpload, MenuUpload, Upload)       \
  TOOL(ToolButtonDownload, MenuDownload, Download) \
  TOOL(ToolButtonOnline, MenuOnline, Online)       \
  TOOL(ToolButtonMonitor, MenuMonitor, Monitor)    \
  OTHER(BtnAdd)                                    \
  OTHER(AddPopupMemory)                            \
  OTHER(AddPopupUser)

// For the rows a use of KVX_COMMANDS leaves out.
#define KVX_COMMAND_SKIP(...)

enum class TCommand {
#define KVX_COMMAND_ENUMERATOR(Name, ...) Name,
  KVX_COMMANDS(KVX_COMMAND_ENUMERATOR, KVX_COMMAND_ENUMERATOR, KVX_COMMAND_ENUMERATOR, KVX_COMMAND_ENUMERATOR)
#undef KVX_COMMAND_ENUMERATOR
};
#define KVX_COMMAND_ONE(...) +1
inline constexpr int kCommandCount =
    0 KVX_COMMANDS(KVX_COMMAND_ONE, KVX_COMMAND_ONE, KVX_COMMAND_ONE, KVX_COMMAND_ONE);
#undef KVX_COMMAND_ONE

// The object name of a command's control.
inline constexpr const char* CommandName(TCommand c) {
  constexpr const char* kNames[] = {
#define KVX_COMMAND_NAME(Name, ...) #Name,
      KVX_COMMANDS(KVX_COMMAND_NAME, KVX_COMMAND_NAME, KVX_COMMAND_NAME, KVX_COMMAND_NAME)
#undef KVX_COMMAND_NAME
  };
  return kNames[static_cast<int>(c)];
}

// A tool button runs its menu item's command and follows its state.
struct TToolButtonCommand {
  TCommand Button;
  TCommand Item;
};
inline constexpr auto kToolButtons = std::to_array<TToolButtonCommand>({
#define KVX_COMMAND_TOOL(Name, Item, Glyph) {TCommand::Name, TCommand::Item},
    KVX_COMMANDS(KVX_COMMAND_SKIP, KVX_COMMAND_SKIP, KVX_COMMAND_TOOL, KVX_COMMAND_SKIP)
#undef KVX_COMMAND_TOOL
});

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
