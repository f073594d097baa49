#pragma once

#include <functional>
#include <memory>

#include "app/OutputCommands.h"
#include "receiver/MainPage.h"

class QWidget;
class TBatt;
class THistory;
class TPageControl;
class TWorkspace;

// Print and Export on the main window: the active page's grid with what types its cells, the print
// dialog and the export's save dialog.
class TOutputGrids : public TOutputWindow {
 public:
  struct TWidgets {
    // The dialogs' parent.
    QWidget* Window = nullptr;
    const TPageControl* Pages = nullptr;
  };
  // What it reads of the other parts.
  struct TCalls {
    // The record views'.
    std::function<const TGridRows&(kvx::MainPage page)> PageRows;
    std::function<const TColumnMap&()> FileColumnMap;
    // Online mode's lists; null until loaded.
    std::function<const TBatt*()> BatteryList;
    std::function<const THistory*()> HistoryList;
  };
  TOutputGrids(const TWorkspace& workspace, const TWidgets& widgets, TCalls calls);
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
  const TWorkspace& ws_;
  const TWidgets widgets_;
  const TCalls calls_;
  std::unique_ptr<kvx::TPrintRunner> printer_;
  std::unique_ptr<TExportChooser> chooser_;
};
