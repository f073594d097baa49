#pragma once

#include <array>

// The main window's commands whose enabled state follows the program's
// state: menu items, the three menus that monitoring mode closes, and the
// tool buttons.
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
};
inline constexpr int kCommandCount = static_cast<int>(TCommand::ToolButtonMonitor) + 1;

// Which communication commands a login, password, connection or transfer
// command holds while it runs: all of them, or only the transfers (Upload,
// Download, Online, Monitor).
enum class TLinkHold { None, All, Transfers };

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
};

using TCommandSet = std::array<bool, kCommandCount>;

// Every command's enabled state.
TCommandSet EnabledCommands(const TCommandState& state);

// Add, Edit and Delete on `page` (kvx::MainPage).
bool EditCommandsEnabled(int page, bool loggedIn, bool dataFileOpen);
