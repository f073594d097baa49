#pragma once

#include <QDialog>
#include <memory>

#include "link/Kom.h"
#include "platform/PopisType.h"

namespace Ui {
class TCommForm;
}
class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of the transfers: a bar, a label and Cancel; no close
// box. The transfer thread moves the bar and closes it.
class TCommForm : public QDialog, public TProgressWindow {
  Q_OBJECT

 public:
  explicit TCommForm(QWidget* parent = nullptr);
  ~TCommForm() override;

  const PopisType* LanguageTable = nullptr;

  // The line above the bar, set before each use.
  void SetLabelText(const QString& text);
  QLabel* Label1() const;
  QProgressBar* ProgressBar1() const;
  QPushButton* CancelButton() const;

  void SetProgress(int percent) override;
  void CloseWindow() override;
  void ShowModal() override;

  void FormShow();
  void FormClose();
  void CancelButtonClick();
  void OKButtonClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  std::unique_ptr<Ui::TCommForm> ui_;
  bool closeRequested_ = false;
  bool closing_ = false;
};
