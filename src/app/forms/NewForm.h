/*
 * Declares the New dialog. The caller sets RxDefPath before showing it and reads ChosenModel after
 * it closes with IdOk; Models is refilled on every show.
 */
#pragma once

#include <QDialog>
#include <memory>
#include <span>
#include <vector>

#include "platform/PopisType.h"
#include "platform/forms/FormTexts.h"
#include "receiver/RxDef.h"

namespace Ui {
class TNewForm;
}

// The New dialog: the models of Rx.def to choose the new file's model from.
class TNewForm : public QDialog {
  Q_OBJECT

 public:
  explicit TNewForm(const PopisType& languageTable, QWidget* parent = nullptr);
  ~TNewForm() override;

  static std::span<const kvx::TTextBinding> Texts();

  QString RxDefPath;
  std::vector<TRxArray> Models;
  QString ChosenModel;

  bool LoadRxDef();
  void FormShow();
  void OKButtonClick();

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // The table is held by reference and must outlive the dialog.
  const PopisType& languageTable_;
  std::unique_ptr<Ui::TNewForm> ui_;
};
