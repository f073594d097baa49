#pragma once

#include <functional>

class QWidget;

namespace kvx {

// Escape cancels, Enter or Return confirms; true when the key was taken.
bool AnswerDialogKey(int key, const std::function<void()>& cancel, const std::function<void()>& confirm);

// Places a dialog in the middle of its parent window (left where it is without one).
void CenterOnParent(QWidget& dialog);

// Grows a window to the size its layout asks for: texts and lists set while it is being shown come after
// the size it was given.
void GrowToSizeHint(QWidget& window);

}  // namespace kvx
