/*
 * Works out which main window commands are enabled. Every command starts enabled, and each state
 * flag switches a fixed group off; each tool button then takes its menu item's final state,
 * further limited in monitoring mode. A separate rule gives the edit commands per page.
 */
#include "app/CommandStates.h"

#include <initializer_list>

#include "receiver/MainPage.h"

namespace {

using C = TCommand;

// Indexes by the enumerator's value, which is the command's row in KVX_COMMANDS.
void Disable(TCommandSet& set, std::initializer_list<C> commands) {
  for (C c : commands) set[static_cast<int>(c)] = false;
}

bool On(const TCommandSet& set, C c) { return set[static_cast<int>(c)]; }

}  // namespace

TCommandSet EnabledCommands(const TCommandState& state) {
  TCommandSet set;
  set.fill(true);
  if (!state.Editing) Disable(set, {C::MenuAdd, C::MenuEdit, C::MenuDelete});
  // A hold on all link commands also blocks setup and login, and any hold blocks the transfers and
  // modes.
  if (state.LinkCommand == TLinkHold::All) Disable(set, {C::MenuCommSetup, C::MenuLogin, C::MenuPassChange});
  if (state.LinkCommand != TLinkHold::None)
    Disable(set, {C::MenuUpload, C::MenuDownload, C::MenuOnline, C::MenuMonitor});
  // Online and Monitor stay: Online stops the mode, also during a read's retry wait.
  if (state.OnlineBusy)
    Disable(set, {C::MenuCommSetup, C::MenuLogin, C::MenuPassChange, C::MenuUpload, C::MenuDownload});
  if (state.MonitoringMode)
    Disable(set, {C::MFile, C::MEdit, C::MCommunication, C::MenuCommSetup, C::MenuMonitor});
  if (!state.ReceptionAddable) Disable(set, {C::BtnAdd});
  if (!state.LoggedIn) Disable(set, {C::AddPopupMemory});
  if (!state.DataFileOpen) Disable(set, {C::AddPopupUser});

  // A tool button is its menu item's, and monitoring mode closes all but Monitor's.
  for (const auto& [button, item] : kToolButtons)
    set[static_cast<int>(button)] =
        On(set, item) && !(state.MonitoringMode && button != C::ToolButtonMonitor);
  return set;
}

bool EditCommandsEnabled(int page, bool loggedIn, bool dataFileOpen) {
  switch (page) {
    // Memory page edits need a logged-in receiver and File view edits an open data file; the
    // Monitoring page always allows them, and any other page never does.
    case kvx::kMemoryPage: return loggedIn;
    case kvx::kUserPage: return dataFileOpen;
    case kvx::kMonitorPage: return true;
    default: return false;
  }
}
