#include "link/PasswordChecks.h"

#include "platform/CodePage.h"
#include "platform/Texts.h"

int PasswordNotStorable(const QString& password) {
  if (!kvx::CodePage::CanEncode(password) || password.contains(QChar(0))) return kvx::txt::kNameNotInCodePage;
  if (password.endsWith(u' ')) return kvx::txt::kPasswordEndsWithBlank;
  return 0;
}

TPasswordCheck CheckLoginPassword(const QString& typed, const QString& password) {
  if (typed.size() > kPasswordMaxLength)
    return {kPasswordStay, kvx::txt::kLoginPasswordTooLong, "EditPassword"};
  if (password.isEmpty() && !typed.isEmpty()) {
    if (const int text = PasswordNotStorable(typed)) return {kPasswordStay, text, "EditPassword"};
    return {kPasswordFirst};
  }
  if (typed == password) return {kPasswordAccepted};
  return {kPasswordStay, kvx::txt::kWrongPassword, "EditPassword"};
}

TPasswordCheck CheckNewPassword(const QString& oldText, const QString& newText, const QString& password) {
  if (oldText != password) return {kPasswordStay, kvx::txt::kWrongPassword, "EditOldPass"};
  if (newText.size() > kPasswordMaxLength)
    return {kPasswordStay, kvx::txt::kLoginPasswordTooLong, "EditNewPass"};
  if (const int text = PasswordNotStorable(newText)) return {kPasswordStay, text, "EditNewPass"};
  // The same password again: nothing to do, the dialog stays.
  if (newText == password) return {};
  return {kPasswordAccepted};
}
