#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>
#include <span>

#include "app/Find.h"
#include "platform/PopisType.h"
#include "platform/forms/FormTexts.h"

namespace Ui {
class TFindForm;
}
class QButtonGroup;

// The find dialog: the text (with the earlier ones to pick from) and the column to search.
class TFindForm : public QDialog {
  Q_OBJECT

 public:
  explicit TFindForm(const PopisType& languageTable, QWidget* parent = nullptr);
  ~TFindForm() override;

  static std::span<const kvx::TTextBinding> Texts();

  // Shows the dialog with the column choices `items` (the first one: all columns) over `state`; true
  // when OK took a text into it.
  bool Execute(const QStringList& items, TFindState& state);

  void FormShow();
  void OKButtonClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void SetItems(const QStringList& items);

  const PopisType& languageTable_;
  std::unique_ptr<Ui::TFindForm> ui_;
  QButtonGroup* items_;
  TFindState* state_ = nullptr;
};
