#pragma once

#include <QString>

namespace kvx {

// Why a dialog's values were refused: the language text to show and the
// object name of the control that gets the focus (empty: the focus stays).
struct TRefusal {
  QString Control;
  int Text = 0;

  friend bool operator==(const TRefusal&, const TRefusal&) = default;
};

}  // namespace kvx
