#include "link/PasswordChecks.h"

#include "platform/Texts.h"

TPasswordCheck CheckLoginPassword(const QString& typed, const QString& password) {
  if (typed.size() > kPasswordMaxLength)
    return {kPasswordStay, kvx::txt::kLoginPasswordTooLong, "EditPassword"};
  if (password.isEmpty() && !typed.isEmpty()) return {kPasswordFirst};
  if (typed == password) return {kPasswordAccepted};
  return {kPasswordStay, kvx::txt::kWrongPassword, "EditPassword"};
}

TPasswordCheck CheckNewPassword(const QString& oldText, const QString& newText, const QString& password) {
  if (oldText != password) return {kPasswordStay, kvx::txt::kWrongPassword, "EditOldPass"};
  if (newText.size() > kPasswordMaxLength)
    return {kPasswordStay, kvx::txt::kLoginPasswordTooLong, "EditNewPass"};
  // The same password again: nothing to do, the dialog stays.
  if (newText == password) return {};
  return {kPasswordAccepted};
}
