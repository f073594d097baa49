#pragma once

#include <QSize>
#include <array>

#include "receiver/TxButtonsState.h"

class QButtonGroup;
class QCheckBox;
class QFrame;
class QWidget;

namespace kvx {

// The button group of an editor (pictures with a tick box on each) and the
// radio list that stands in its place for an input type.
class TTxButtonsView {
 public:
  // The radio group belongs to `owner`; the radios are laid out in `inputBox`.
  TTxButtonsView(QWidget* owner, QWidget* buttonGroup, QWidget* inputBox,
                 const std::array<QFrame*, 4>& pictures, const std::array<QCheckBox*, 4>& boxes);

  QButtonGroup* Inputs() const { return inputs_; }
  const std::array<QCheckBox*, 4>& Boxes() const { return boxes_; }

  // The ticks and the chosen input into the state, and the state back.
  void Pull(TTxButtonsState& s) const;
  void Push(const TTxButtonsState& s);

 private:
  QWidget* buttonGroup_;
  QWidget* inputBox_;
  std::array<QFrame*, 4> pictures_;
  std::array<QCheckBox*, 4> boxes_;
  QButtonGroup* inputs_;
  QSize groupMinimum_;
};

}  // namespace kvx
