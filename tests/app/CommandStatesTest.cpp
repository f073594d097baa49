/*
 * Checks EnabledCommands, which turns a TCommandState into one on/off flag per command, and
 * EditCommandsEnabled, which decides the edit commands from the page and its sources. The named
 * groups below say which commands each state closes. AllBut starts with everything on, turns off
 * the source-bound commands and then each given group, so every expected row is a union of groups.
 * The second test clears the three sources to get a baseline and checks that each source adds
 * exactly its own command.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "app/CommandStates.h"
#include "receiver/MainPage.h"

namespace {

using C = TCommand;

// The communication commands: seven menu items and five tool buttons.
constexpr std::initializer_list<C> kTwelve = {
    C::MenuCommSetup,    C::MenuLogin,          C::MenuPassChange,   C::MenuUpload,
    C::MenuDownload,     C::MenuOnline,         C::MenuMonitor,      C::ToolButtonLogin,
    C::ToolButtonUpload, C::ToolButtonDownload, C::ToolButtonOnline, C::ToolButtonMonitor};
// These are what a false Editing flag turns off: the three edit menu items and their tool buttons.
constexpr std::initializer_list<C> kEditing = {C::MenuAdd,       C::MenuEdit,       C::MenuDelete,
                                               C::ToolButtonAdd, C::ToolButtonEdit, C::ToolButtonDelete};
// What monitoring mode closes; the Monitor command's button follows its item.
constexpr std::initializer_list<C> kMonitoring = {C::MFile,
                                                  C::MEdit,
                                                  C::MCommunication,
                                                  C::MenuCommSetup,
                                                  C::MenuMonitor,
                                                  C::ToolButtonLogin,
                                                  C::ToolButtonUpload,
                                                  C::ToolButtonDownload,
                                                  C::ToolButtonOnline,
                                                  C::ToolButtonAdd,
                                                  C::ToolButtonEdit,
                                                  C::ToolButtonDelete,
                                                  C::ToolButtonNew,
                                                  C::ToolButtonOpen,
                                                  C::ToolButtonSave,
                                                  C::ToolButtonMonitor};
// Online mode reading a reception keeps Online (its stop) and Monitor.
constexpr std::initializer_list<C> kOnline = {C::MenuCommSetup,    C::MenuLogin,         C::MenuPassChange,
                                              C::MenuUpload,       C::MenuDownload,      C::ToolButtonLogin,
                                              C::ToolButtonUpload, C::ToolButtonDownload};
// These are what a link command holding only the transfers turns off, menu items and buttons
// alike.
constexpr std::initializer_list<C> kTransfers = {
    C::MenuUpload,       C::MenuDownload,       C::MenuOnline,       C::MenuMonitor,
    C::ToolButtonUpload, C::ToolButtonDownload, C::ToolButtonOnline, C::ToolButtonMonitor};

// What needs a source: a reception to add, a login, a data file. None of the rows below gives one.
constexpr std::initializer_list<C> kSourced = {C::BtnAdd, C::AddPopupMemory, C::AddPopupUser};

// Starts with every command on, then clears kSourced, because no state in the first test sets a
// source. It then clears every command of each group; a command in two groups is simply cleared
// twice.
TCommandSet AllBut(std::initializer_list<std::initializer_list<C>> disabled) {
  TCommandSet set;
  set.fill(true);
  for (C c : kSourced) set[static_cast<int>(c)] = false;
  for (const auto& group : disabled)
    for (C c : group) set[static_cast<int>(c)] = false;
  return set;
}

TEST(CommandStates, EveryCommandFollowsTheState) {
  struct Row {
    const char* name;
    TCommandState state;
    TCommandSet enabled;
  };
  // The rows show which closing wins when two apply. A link command or an online start during an
  // online read closes all twelve. Monitoring mode adds its own group to whatever else is closed.
  // Monitoring mode without Editing also closes the three edit menu items, since the edit tool
  // buttons are in kMonitoring already.
  const Row rows[] = {
      {"idle", {.Editing = true}, AllBut({})},
      {"edit commands off", {}, AllBut({kEditing})},
      {"a link command holds all twelve",
       {.Editing = true, .LinkCommand = TLinkHold::All},
       AllBut({kTwelve})},
      {"a link command holds the transfers",
       {.Editing = true, .LinkCommand = TLinkHold::Transfers},
       AllBut({kTransfers})},
      {"online mode starts", {.Editing = true, .OnlineStarting = true}, AllBut({kTwelve})},
      {"online mode reads", {.Editing = true, .OnlineBusy = true}, AllBut({kOnline})},
      {"online read under a link command",
       {.Editing = true, .LinkCommand = TLinkHold::All, .OnlineBusy = true},
       AllBut({kTwelve})},
      {"monitoring mode keeps the edit items as they were",
       {.Editing = true, .MonitoringMode = true},
       AllBut({kMonitoring})},
      {"monitoring mode with the edit items off",
       {.MonitoringMode = true},
       AllBut({kMonitoring, {C::MenuAdd, C::MenuEdit, C::MenuDelete}})},
      {"a reception in monitoring mode",
       {.Editing = true, .OnlineBusy = true, .MonitoringMode = true},
       AllBut({kMonitoring, kOnline})},
      {"online mode starts under a link command",
       {.Editing = true, .LinkCommand = TLinkHold::Transfers, .OnlineStarting = true},
       AllBut({kTwelve})},
      {"online mode starts for monitoring mode",
       {.Editing = true, .OnlineStarting = true, .MonitoringMode = true},
       AllBut({kMonitoring, kTwelve})},
  };
  // Compares command by command, so a failure names both the row and the command.
  for (const Row& r : rows) {
    const TCommandSet got = EnabledCommands(r.state);
    for (int c = 0; c < kCommandCount; ++c)
      EXPECT_EQ(got[c], r.enabled[c]) << r.name << ", " << CommandName(static_cast<TCommand>(c));
  }
}

// Each of them follows its own source alone, whatever else holds the commands, and changes no other.
TEST(CommandStates, TheAddButtonAndThePickItemsFollowTheirSources) {
  struct Row {
    const char* name;
    TCommandState state;
    std::initializer_list<C> on;
  };
  const Row rows[] = {
      {"a reception to add", {.ReceptionAddable = true}, {C::BtnAdd}},
      {"logged in", {.LoggedIn = true}, {C::AddPopupMemory}},
      {"a data file open", {.DataFileOpen = true}, {C::AddPopupUser}},
      {"all three under a link command in monitoring mode",
       {.LinkCommand = TLinkHold::All,
        .OnlineBusy = true,
        .MonitoringMode = true,
        .ReceptionAddable = true,
        .LoggedIn = true,
        .DataFileOpen = true},
       kSourced},
  };
  for (const Row& r : rows) {
    TCommandState without = r.state;
    // Clearing the three sources gives the same state without them. The expected set is that
    // baseline with only this row's commands turned on, so a source that changed any other command
    // would fail.
    without.ReceptionAddable = without.LoggedIn = without.DataFileOpen = false;
    TCommandSet expected = EnabledCommands(without);
    for (C c : r.on) expected[static_cast<int>(c)] = true;
    const TCommandSet got = EnabledCommands(r.state);
    for (int c = 0; c < kCommandCount; ++c)
      EXPECT_EQ(got[c], expected[c]) << r.name << ", " << CommandName(static_cast<TCommand>(c));
  }
}

TEST(CommandStates, EditCommandsFollowThePage) {
  struct Row {
    int page;
    bool loggedIn, fileOpen, enabled;
  };
  // The memory page needs a login and the user page needs an open data file; the other source does
  // not count for either. The monitor page allows editing with neither source. The history and
  // battery pages, 7 and -1 never allow it, even with both.
  const Row rows[] = {
      {kvx::kMemoryPage, true, false, true},
      {kvx::kMemoryPage, false, true, false},
      {kvx::kUserPage, false, true, true},
      {kvx::kUserPage, true, false, false},
      {kvx::kHistoryPage, true, true, false},
      {kvx::kBatteryPage, true, true, false},
      {kvx::kMonitorPage, false, false, true},
      {7, true, true, false},
      {-1, true, true, false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(EditCommandsEnabled(r.page, r.loggedIn, r.fileOpen), r.enabled)
        << "page " << r.page << " logged in " << r.loggedIn << " file " << r.fileOpen;
}

}  // namespace
