#pragma once

#include <QWidget>
#include <memory>
#include <span>

#include "platform/PopisType.h"
#include "platform/forms/FormTexts.h"

namespace Ui {
class TMonitorAddForm;
}

// The pick window: stays on top of the main window while the user selects
// rows of a view, then OK adds them as events.
class TMonitorAddForm : public QWidget {
  Q_OBJECT

 public:
  explicit TMonitorAddForm(const PopisType& languageTable, QWidget* parent = nullptr);
  ~TMonitorAddForm() override;

  static std::span<const kvx::TTextBinding> Texts();

  void FormShow();
  void OKButtonClick();
  void StornoButtonClick();
  // One blink step: the label's underline on or off.
  void BlinkLabel();
  bool LabelUnderlined() const;

 signals:
  // OK: the selected rows are to be added (the window closes afterwards).
  void Picked();
  // The window was closed, whichever way.
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  const PopisType& languageTable_;
  std::unique_ptr<Ui::TMonitorAddForm> ui_;
};
