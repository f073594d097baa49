/*
 * Mirrors a TTxButtonsState onto an editor's widgets and reads the user's choices back. Pull
 * copies the four tick boxes and the checked radio's id into the state. Push does several things
 * in turn. It shows either the button group or the input box. It moves the four pictures and their
 * tick boxes to the state's coordinates and grows the group to hold the visible pictures. It
 * rebuilds the radio list only when its captions differ from the state's. Last, it checks the
 * radio whose id equals the state's InputIndex.
 */
#include "receiver/forms/TxButtonsView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kvx {
namespace {

// The height of caption band that the state's button coordinates already allow for; only a taller
// band moves the buttons.
constexpr int kCaptionBand = 16;
// Space right of and below the buttons.
constexpr int kEdge = 12;

}  // namespace

TTxButtonsView::TTxButtonsView(QWidget* owner, QWidget* buttonGroup, QWidget* inputBox,
                               const std::array<QFrame*, 4>& pictures, const std::array<QCheckBox*, 4>& boxes)
    : buttonGroup_(buttonGroup),
      inputBox_(inputBox),
      pictures_(pictures),
      boxes_(boxes),
      inputs_(new QButtonGroup(owner)),
      groupMinimum_(buttonGroup->minimumSize()) {
  // The layout is owned by inputBox_, and Push reaches it again through inputBox_->layout() when
  // it adds radios.
  new QVBoxLayout(inputBox_);
}

void TTxButtonsView::Pull(TTxButtonsState& s) const {
  for (std::size_t n = 0; n < 4; ++n) s.ButtonTicks[n] = boxes_[n]->isChecked();
  // checkedId gives -1 when no radio is checked, so an input list with nothing chosen reads back
  // as -1.
  s.InputIndex = inputs_->checkedId();
}

void TTxButtonsView::Push(const TTxButtonsState& s) {
  buttonGroup_->setVisible(s.ButtonsShown);
  inputBox_->setVisible(!s.ButtonsShown);
  // The positions allow for a caption band of kCaptionBand pixels; a taller caption moves the buttons down.
  const int shift = std::max(0, buttonGroup_->contentsRect().top() - kCaptionBand);
  QRect used;
  for (std::size_t n = 0; n < 4; ++n) {
    const TTxButton& b = s.ButtonLayout[n];
    pictures_[n]->setVisible(b.Visible);
    // With a contents top of 22 the shift is 22 - 16 = 6, so a button at Top 10 lands at 16; a top
    // of 12 gives no shift. Each tick box sits 8 pixels right of and below its picture.
    pictures_[n]->move(b.Left, b.Top + shift);
    boxes_[n]->setVisible(b.Visible);
    boxes_[n]->move(b.Left + 8, b.Top + 8 + shift);
    boxes_[n]->setChecked(s.ButtonTicks[n]);
    // Only visible pictures count towards the space the group must hold.
    if (b.Visible) used |= pictures_[n]->geometry();
  }
  // QRect::right and bottom are inclusive, hence the + 1: a visible picture spanning x 100 to 199
  // and y 40 to 99 needs 212 x 112. With no picture visible the empty rect gives 12 x 12, before
  // the floors below.
  const QSize need(used.right() + 1 + kEdge, used.bottom() + 1 + kEdge);
  // The group never shrinks below the size it had at construction or below its own size hint.
  buttonGroup_->setMinimumSize(need.expandedTo(groupMinimum_).expandedTo(buttonGroup_->minimumSizeHint()));
  QStringList shown;
  for (QAbstractButton* b : inputs_->buttons()) shown << b->text();
  // The radios are recreated only when the captions change, so repeated Pushes with the same list
  // keep the same widgets.
  if (shown != s.InputItems) {
    for (QAbstractButton* b : inputs_->buttons()) {
      inputs_->removeButton(b);
      delete b;
    }
    for (int i = 0; i < s.InputItems.size(); ++i) {
      auto* radio = new QRadioButton(s.InputItems[i], inputBox_);
      // Each radio's id in the group equals its index in InputItems, so checkedId reads back
      // directly as InputIndex.
      radio->setObjectName(QStringLiteral("InputRadio%1").arg(i));
      inputBox_->layout()->addWidget(radio);
      inputs_->addButton(radio, i);
    }
  }
  // Exclusivity is off while the buttons are set, because an exclusive group does not let its
  // checked button be unchecked; an InputIndex matching no id, such as -1, thus leaves every radio
  // unchecked.
  inputs_->setExclusive(false);
  for (QAbstractButton* b : inputs_->buttons()) b->setChecked(inputs_->id(b) == s.InputIndex);
  inputs_->setExclusive(true);
}

}  // namespace kvx
