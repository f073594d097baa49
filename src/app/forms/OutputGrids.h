#pragma once

#include <memory>

#include "app/OutputCommands.h"

class TMainForm;

// Print and Export on the main window: the active page's grid with what types its cells, the print
// dialog and the export's save dialog.
class TOutputGrids : public TOutputWindow {
 public:
  explicit TOutputGrids(TMainForm& form);
  ~TOutputGrids() override;

  // Scripts in place of the dialogs.
  void SetRunners(std::unique_ptr<kvx::TPrintRunner> printer, std::unique_ptr<TExportChooser> chooser);

  TOutputCommands Commands;

  // TOutputWindow
  TOutputPage ActiveOutputPage() const override;
  QString OpenDataFilePath() const override;
  kvx::TPrintRunner& PrintRunner() override { return *printer_; }
  TExportChooser& ExportChooser() override { return *chooser_; }

 private:
  TMainForm& form_;
  std::unique_ptr<kvx::TPrintRunner> printer_;
  std::unique_ptr<TExportChooser> chooser_;
};
