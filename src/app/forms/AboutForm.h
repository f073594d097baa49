#pragma once

#include <QDialog>
#include <memory>
#include <span>
#include <vector>

#include "app/About.h"
#include "platform/PopisType.h"
#include "platform/forms/FormTexts.h"
#include "receiver/RxDef.h"

namespace Ui {
class TAboutForm;
}

// The About box: product name, version, the receiver models of the definition file and the maker's links.
class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutForm(const PopisType& languageTable, QWidget* parent = nullptr);
  ~TAboutForm() override;

  static std::span<const kvx::TTextBinding> Texts();

  void FormShow();
  // Fills RxEdit and RxList from RxDefPath; false after the cannot-open message, the list as it was.
  bool LoadRxDef();
  void CloseButtonClick();
  void WebLabelClick();
  void MailLabelClick();

  QString RxDefPath;
  QString AboutVersionText = GetFileVersionText();
  std::vector<TRxArray> RxList;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  const PopisType& languageTable_;
  std::unique_ptr<Ui::TAboutForm> ui_;
};
