#pragma once

#include <functional>

#include "app/Welcome.h"

class TMainForm;

// The start panel's commands on the main window: its menu actions, triggered by name, so the panel runs
// whatever those commands are wired to.
class TWelcomeActions : public TWelcomeCommands {
 public:
  explicit TWelcomeActions(TMainForm& form) : form_(form) {}

  // Open's own way for a named file, from the file commands.
  std::function<void(const QString& path)> OpenNamedFile;

  void MenuNewClick() override;
  void MenuOpenClick() override;
  void OpenDataFile(const QString& path) override;
  void MenuLoginClick() override;
  void CommSetup() override;
  QString ConnectionText() const override;

 private:
  void Trigger(const char* action);

  TMainForm& form_;
};
