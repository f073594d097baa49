#pragma once

#include <QStringList>
#include <array>

#include "receiver/TxTypes.h"

namespace kvx {

// The transmitter's buttons as an editor shows them: the four button
// pictures with their ticks, or the input list of an input type.
struct TTxButtonsState {
  bool ButtonsShown = true;  // the button group, else the input list
  std::array<TTxButton, 4> ButtonLayout{};
  std::array<bool, 4> ButtonTicks{};
  QStringList InputItems;
  int InputIndex = -1;
};

}  // namespace kvx
