#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "app/Welcome.h"
#include "app/WindowPlacement.h"
#include "platform/forms/FormTexts.h"
#include "receiver/Workspace.h"

namespace Ui {
class TWelcomeForm;
}

// The start panel: the usual first steps, non-modal and on top of the main window. A button closes it
// once its step reached its goal; the tick box turns it off for later starts when it closes.
class TWelcomeForm : public QDialog {
  Q_OBJECT

 public:
  TWelcomeForm(TWorkspace& workspace, TWelcomeCommands& commands, QWidget* parent = nullptr);
  ~TWelcomeForm() override;

  static std::span<const kvx::TTextBinding> Texts();

  // The next show centres the panel at `place`, wherever the main window is by then.
  void PlaceAtNextShow(const TDialogPlace& place) { place_ = place; }

  void FormShow();
  void BtnNewClick();
  void BtnOpenClick();
  void BtnOpen2Click();
  void BtnLoginClick();
  void BtnSetupClick();
  void FormClose();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Runs a button's command with the panel out of the way; closes the panel when `reached` afterwards.
  void RunCommand(const std::function<void()>& command, const std::function<bool()>& reached);

  TWorkspace& ws_;
  TWelcomeCommands& commands_;
  std::unique_ptr<Ui::TWelcomeForm> ui_;
  std::optional<TDialogPlace> place_;
};
