#pragma once

#include <QString>

// What the start panel runs in the main window.
class TWelcomeCommands {
 public:
  virtual ~TWelcomeCommands() = default;
  virtual void MenuNewClick() = 0;
  virtual void MenuOpenClick() = 0;
  // Open's own way for a named file: the save question, the widths, and DataFilePath set only after a
  // successful read.
  virtual void OpenDataFile(const QString& path) = 0;
  virtual void MenuLoginClick() = 0;
  // The connection settings dialog.
  virtual void CommSetup() = 0;
  virtual QString ConnectionText() const = 0;
};

// The last file's name without its folder, "-" when there is none.
QString RecentFileText(const QString& lastFilePath);
