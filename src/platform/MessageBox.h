#pragma once

#include <QString>
#include <functional>
#include <optional>

// Every message the program shows goes through ShowMessage. The windowed
// program installs a handler that shows a real dialog; tests install one that
// records the texts and answers as scripted.
namespace kvx {

enum class MsgIcon { None, Information, Warning, Error, Question };

// Button sets and answers keep the values the program's callers compare with.
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

enum MsgResult : int {
  IdOk = 1,
  IdCancel = 2,
  IdAbort = 3,
  IdRetry = 4,
  IdIgnore = 5,
  IdYes = 6,
  IdNo = 7,
};

struct MessageRequest {
  QString caption;
  QString text;
  MsgIcon icon = MsgIcon::None;
  MsgButtons buttons = MsgButtons::Ok;
  // The button that Enter presses: always one of `buttons`.
  MsgResult defaultButton = IdOk;
};

using MessageHandler = std::function<int(const MessageRequest&)>;

// Installs `handler` and returns the one it replaces. Without a handler a
// message is written to standard error and answered with its default button.
MessageHandler SetMessageHandler(MessageHandler handler);

// The first button of the box is its default unless `defaultButton` names
// another of its buttons.
int ShowMessage(const QString& caption, const QString& text, MsgIcon icon = MsgIcon::None,
                MsgButtons buttons = MsgButtons::Ok, std::optional<MsgResult> defaultButton = std::nullopt);

// The program's usual error box: caption "Varnel", error icon, OK.
void ShowError(const QString& text);
// The same with what the text is about (a file name, a reason): "text - subject".
void ShowError(const QString& text, const QString& subject);
// The same from any thread: shown on the GUI thread, returns once it is closed.
void ShowErrorOnGuiThread(const QString& text);

}  // namespace kvx
