#pragma once

#include <QString>

// How the login prompt and the password change end: their dialogs' results.
enum TPasswordResult : int {
  kPasswordStay = 0,       // OK refused: the dialog stays open
  kPasswordCancelled = 2,  // cancelled
  kPasswordFirst = 5,      // a first password for a receiver without one
  kPasswordAccepted = 10,  // the right password, or the new one
};

// What OK does in the login prompt and the password change: the dialog's
// result, or stay with a message and a control to focus.
struct TPasswordCheck {
  TPasswordResult Result = kPasswordStay;
  // The language text to show when staying; 0 none.
  int Text = 0;
  // The object name of the control to focus when staying.
  const char* Focus = nullptr;
};

inline constexpr int kPasswordMaxLength = 16;

// The language text that refuses a new password the receiver would not read
// back as typed, 0 when it reads back: the receiver keeps one code-page byte
// per character (anything else is written as "?"), reads a 00h byte as a
// blank and drops the blanks at the end, so that a password of blanks alone
// reads back as none.
int PasswordNotStorable(const QString& password);

// `typed` against the receiver's `password` (empty: none).
TPasswordCheck CheckLoginPassword(const QString& typed, const QString& password);
// The old and the new text against the receiver's `password`.
TPasswordCheck CheckNewPassword(const QString& oldText, const QString& newText, const QString& password);
