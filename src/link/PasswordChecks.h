#pragma once

#include <QString>

// What OK does in the login prompt and the password change: the dialog's
// result, or stay with a message and a control to focus.
struct TPasswordCheck {
  // 10 the password is right or was changed, 5 a first password; 0 stay.
  int Result = 0;
  // The language text to show when staying; 0 none.
  int Text = 0;
  // The object name of the control to focus when staying.
  const char* Focus = nullptr;
};

inline constexpr int kPasswordMaxLength = 16;

// `typed` against the receiver's `password` (empty: none).
TPasswordCheck CheckLoginPassword(const QString& typed, const QString& password);
// The old and the new text against the receiver's `password`.
TPasswordCheck CheckNewPassword(const QString& oldText, const QString& newText, const QString& password);
