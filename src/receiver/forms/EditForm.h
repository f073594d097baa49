#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <span>

#include "platform/PopisType.h"
#include "platform/forms/FormTexts.h"
#include "platform/forms/LazyWindow.h"
#include "receiver/RecordCommands.h"
#include "receiver/RecordEditor.h"

namespace kvx {
class TTxButtonsView;
}
namespace Ui {
class TEditForm;
}
class QTimer;

// The record editor: the Projector Control and User Information pages over
// kvx::TRecordEditor. Every handler reads the controls into the editor's
// state, runs the editor and writes the state back with the controls'
// signals blocked, so only the user's own changes run handlers.
class TEditForm : public QDialog {
  Q_OBJECT

 public:
  explicit TEditForm(const PopisType& languageTable, QWidget* parent = nullptr);
  ~TEditForm() override;

  static std::span<const kvx::TTextBinding> Texts();

  void Setup(const kvx::TEditorSetup& setup) { editor_.Setup(setup); }
  // The captions of UserIDLabel and Label1 to Label4.
  void SetUserCaptions(const std::array<QString, 5>& captions);
  // The record that the next showing edits and OK writes.
  void SetRecord(TData* record) { record_ = record; }
  // Shows the dialog modally on `record`: kvx::IdOk when it was written
  // back, kvx::IdCancel when the user cancelled.
  int Execute(TData& record);

  kvx::TRecordEditor& Editor() { return editor_; }

  void FormShow();
  void OKButtonClick();
  void KodEditExit();
  void TypComboChange();
  void BtnComboChange();
  void BtnBox1Click();
  void InputRadioClick();
  void FunkceComboChange();
  void ReleComboChange();
  void TimeEditExit();
  void PageControl1Change();
  void ProjCodeBoxClick();
  void EnableTimer1();
  void Timer1Timer();

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The controls into the editor's state, and back.
  void Pull();
  void Push();
  // Runs `step` between a Pull and a Push.
  template <class Step>
  void Handle(Step step);
  void Refuse(const kvx::TRefusal& refusal);

  const PopisType& languageTable_;
  std::unique_ptr<Ui::TEditForm> ui_;
  kvx::TRecordEditor editor_;
  std::unique_ptr<kvx::TTxButtonsView> buttons_;
  QTimer* timer1_ = nullptr;
  TData* record_ = nullptr;
};

// The record commands' editor: this dialog, shown modally.
class TEditFormRunner : public kvx::TEditorRunner {
 public:
  explicit TEditFormRunner(TLazyWindow<TEditForm>& form) : form_(form) {}
  int Edit(const kvx::TEditorSetup& setup, const std::array<QString, 5>* captions, TData& record) override {
    TEditForm& form = *form_;
    form.Setup(setup);
    if (captions) form.SetUserCaptions(*captions);
    return form.Execute(record);
  }

 private:
  TLazyWindow<TEditForm>& form_;
};
