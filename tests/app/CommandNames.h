/*
 * Maps each TCommand to a printable name through a table read by the command's numeric value, so
 * the entries must stay in the enum's order. It also lets GoogleTest print a TCommand by that name
 * in failure messages.
 */
#pragma once

#include <array>
#include <ostream>

#include "app/CommandStates.h"

// Each command by its control's object name, for the window tests to find it and every test to name it.
inline constexpr std::array<const char*, kCommandCount> kCommandNames{"MenuNew",
                                                                      "MenuOpen",
                                                                      "MenuSave",
                                                                      "MenuAdd",
                                                                      "MenuEdit",
                                                                      "MenuDelete",
                                                                      "MenuCommSetup",
                                                                      "MenuLogin",
                                                                      "MenuPassChange",
                                                                      "MenuUpload",
                                                                      "MenuDownload",
                                                                      "MenuOnline",
                                                                      "MenuMonitor",
                                                                      "MFile",
                                                                      "MEdit",
                                                                      "MCommunication",
                                                                      "ToolButtonNew",
                                                                      "ToolButtonOpen",
                                                                      "ToolButtonSave",
                                                                      "ToolButtonAdd",
                                                                      "ToolButtonEdit",
                                                                      "ToolButtonDelete",
                                                                      "ToolButtonLogin",
                                                                      "ToolButtonUpload",
                                                                      "ToolButtonDownload",
                                                                      "ToolButtonOnline",
                                                                      "ToolButtonMonitor",
                                                                      "BtnAdd",
                                                                      "AddPopupMemory",
                                                                      "AddPopupUser"};
// The array has kCommandCount elements, and any element left without an initializer becomes
// nullptr. So this fails to compile when the list is shorter than the enum. Only a missing last
// entry is caught this way; a name that is out of order is not.
static_assert(kCommandNames.back() != nullptr, "a command without its name");

// Expects a command whose value lies in 0 .. kCommandCount - 1, since the value is used directly
// as the index with no range check.
inline const char* CommandName(TCommand c) { return kCommandNames[static_cast<int>(c)]; }
// GoogleTest picks this overload up whenever it prints a TCommand, for example in a failed
// EXPECT_EQ.
inline void PrintTo(TCommand c, std::ostream* os) { *os << CommandName(c); }
