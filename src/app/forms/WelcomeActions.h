#pragma once

#include <functional>

#include "app/Welcome.h"

class QAction;
class TKomunikace;

// The start panel's commands on the main window: its menu actions, triggered, so the panel runs whatever
// those commands are wired to; the last file goes to the file commands' Open of a named file.
class TWelcomeActions : public TWelcomeCommands {
 public:
  struct TWidgets {
    QAction* MenuNew = nullptr;
    QAction* MenuOpen = nullptr;
    QAction* MenuLogin = nullptr;
    QAction* MenuCommSetup = nullptr;
  };
  TWelcomeActions(const TWidgets& widgets, std::function<void(const QString& path)> openDataFile,
                  const TKomunikace& connection)
      : widgets_(widgets), openDataFile_(std::move(openDataFile)), connection_(connection) {}

  void MenuNewClick() override;
  void MenuOpenClick() override;
  void OpenDataFile(const QString& path) override;
  void MenuLoginClick() override;
  void CommSetup() override;
  QString ConnectionText() const override;

 private:
  const TWidgets widgets_;
  const std::function<void(const QString& path)> openDataFile_;
  const TKomunikace& connection_;
};
