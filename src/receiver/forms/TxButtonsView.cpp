#include "receiver/forms/TxButtonsView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kvx {

TTxButtonsView::TTxButtonsView(QWidget* owner, QWidget* buttonGroup, QWidget* inputBox,
                               const std::array<QFrame*, 4>& pictures, const std::array<QCheckBox*, 4>& boxes)
    : buttonGroup_(buttonGroup),
      inputBox_(inputBox),
      pictures_(pictures),
      boxes_(boxes),
      inputs_(new QButtonGroup(owner)) {
  new QVBoxLayout(inputBox_);
}

void TTxButtonsView::Pull(TTxButtonsState& s) const {
  for (std::size_t n = 0; n < 4; ++n) s.ButtonTicks[n] = boxes_[n]->isChecked();
  s.InputIndex = inputs_->checkedId();
}

void TTxButtonsView::Push(const TTxButtonsState& s) {
  buttonGroup_->setVisible(s.ButtonsShown);
  inputBox_->setVisible(!s.ButtonsShown);
  for (std::size_t n = 0; n < 4; ++n) {
    const TTxButton& b = s.ButtonLayout[n];
    pictures_[n]->setVisible(b.Visible);
    pictures_[n]->move(b.Left, b.Top);
    boxes_[n]->setVisible(b.Visible);
    boxes_[n]->move(b.Left + 8, b.Top + 8);
    boxes_[n]->setChecked(s.ButtonTicks[n]);
  }
  QStringList shown;
  for (QAbstractButton* b : inputs_->buttons()) shown << b->text();
  if (shown != s.InputItems) {
    for (QAbstractButton* b : inputs_->buttons()) {
      inputs_->removeButton(b);
      delete b;
    }
    for (int i = 0; i < s.InputItems.size(); ++i) {
      auto* radio = new QRadioButton(s.InputItems[i], inputBox_);
      radio->setObjectName(QStringLiteral("InputRadio%1").arg(i));
      inputBox_->layout()->addWidget(radio);
      inputs_->addButton(radio, i);
    }
  }
  inputs_->setExclusive(false);
  for (QAbstractButton* b : inputs_->buttons()) b->setChecked(inputs_->id(b) == s.InputIndex);
  inputs_->setExclusive(true);
}

}  // namespace kvx
