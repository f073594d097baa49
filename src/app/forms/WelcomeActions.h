#pragma once

#include <functional>

#include "app/Welcome.h"

class TKomunikace;

// The start panel's commands on the main window: each button runs its command itself, whatever state
// the menu item of the same command shows.
class TWelcomeActions : public TWelcomeCommands {
 public:
  // The other parts' commands it runs.
  struct TCalls {
    // The file commands'.
    std::function<void()> MenuNewClick;
    std::function<void()> MenuOpenClick;
    std::function<void(const QString& path)> OpenDataFile;
    // The link commands'.
    std::function<void()> MenuLoginClick;
    std::function<void()> MenuCommSetupClick;
  };
  TWelcomeActions(TCalls calls, const TKomunikace& connection)
      : calls_(std::move(calls)), connection_(connection) {}

  void MenuNewClick() override;
  void MenuOpenClick() override;
  void OpenDataFile(const QString& path) override;
  void MenuLoginClick() override;
  void CommSetup() override;
  QString ConnectionText() const override;

 private:
  const TCalls calls_;
  const TKomunikace& connection_;
};
