#include "link/PasswordChecks.h"

#include "platform/Texts.h"

TPasswordCheck CheckLoginPassword(const QString& typed, const QString& password) {
  if (typed.size() > kPasswordMaxLength) return {0, kvx::txt::kLoginPasswordTooLong, "EditPassword"};
  if (password.isEmpty() && !typed.isEmpty()) return {5};
  if (typed == password) return {10};
  return {0, kvx::txt::kWrongPassword, "EditPassword"};
}

TPasswordCheck CheckNewPassword(const QString& oldText, const QString& newText, const QString& password) {
  if (oldText != password) return {0, kvx::txt::kWrongPassword, "EditOldPass"};
  if (newText.size() > kPasswordMaxLength) return {0, kvx::txt::kLoginPasswordTooLong, "EditNewPass"};
  // The same password again: nothing to do, the dialog stays.
  if (newText == password) return {};
  return {10};
}
