#pragma once

#include "app/Welcome.h"

class TMainForm;
namespace Ui {
class TMainForm;
}

// The start panel's commands on the main window: its menu actions, triggered, so the panel runs whatever
// those commands are wired to; the last file goes to the file commands' Open of a named file.
class TWelcomeActions : public TWelcomeCommands {
 public:
  explicit TWelcomeActions(TMainForm& form) : form_(form) {}

  void MenuNewClick() override;
  void MenuOpenClick() override;
  void OpenDataFile(const QString& path) override;
  void MenuLoginClick() override;
  void CommSetup() override;
  QString ConnectionText() const override;

 private:
  const Ui::TMainForm& Layout() const;

  TMainForm& form_;
};
