#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <span>

#include "monitor/EventEditor.h"
#include "platform/PopisType.h"
#include "platform/forms/FormTexts.h"

namespace kvx {
class TTxButtonsView;
}
namespace Ui {
class TMonitorEventEditForm;
}

// The event dialog over kvx::TEventEditor: every handler reads the controls
// into the editor's state, runs it and writes the state back with the
// controls' signals blocked. It edits a copy; OK writes the copy back.
class TMonitorEventEditForm : public QDialog {
  Q_OBJECT

 public:
  explicit TMonitorEventEditForm(const PopisType& languageTable, QWidget* parent = nullptr);
  ~TMonitorEventEditForm() override;

  static std::span<const kvx::TTextBinding> Texts();

  kvx::TEventEditor& Editor() { return editor_; }
  // The captions of UserIDLabel and Label1 to Label4.
  void SetUserCaptions(const std::array<QString, 5>& captions);
  // Shows the dialog modally on a copy of `event`: 1 when it was written back, 2 when cancelled.
  int Execute(TEvent& event);

  void FormShow();
  void OKButtonClick();
  void KodEditExit();
  void TypComboChange();
  void BtnComboChange();
  void BtnBox1Click();
  void InputRadioClick();

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Pull();
  void Push();
  template <class Step>
  void Handle(Step step);
  void Refuse(const kvx::TRefusal& refusal);

  const PopisType& languageTable_;
  std::unique_ptr<Ui::TMonitorEventEditForm> ui_;
  kvx::TEventEditor editor_;
  std::unique_ptr<kvx::TTxButtonsView> buttons_;
  TEvent event_;
  bool loaded_ = false;
};
