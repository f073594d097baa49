#include "platform/MessageBox.h"

#include <QMutex>
#include <cstdio>

#include "platform/GuiThread.h"

namespace kvx {
namespace {

QMutex g_lock;
MessageHandler g_handler;

MsgResult FirstButton(MsgButtons b) {
  switch (b) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel: return IdOk;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel: return IdYes;
    case MsgButtons::RetryCancel: return IdRetry;
    case MsgButtons::AbortRetryIgnore: return IdAbort;
  }
  return IdOk;
}

bool HasButton(MsgButtons b, MsgResult button) {
  switch (b) {
    case MsgButtons::Ok: return button == IdOk;
    case MsgButtons::OkCancel: return button == IdOk || button == IdCancel;
    case MsgButtons::YesNo: return button == IdYes || button == IdNo;
    case MsgButtons::YesNoCancel: return button == IdYes || button == IdNo || button == IdCancel;
    case MsgButtons::RetryCancel: return button == IdRetry || button == IdCancel;
    case MsgButtons::AbortRetryIgnore: return button == IdAbort || button == IdRetry || button == IdIgnore;
  }
  return false;
}

}  // namespace

MessageHandler SetMessageHandler(MessageHandler handler) {
  QMutexLocker lock(&g_lock);
  std::swap(g_handler, handler);
  return handler;
}

int ShowMessage(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons,
                std::optional<MsgResult> defaultButton) {
  MessageHandler handler;
  {
    QMutexLocker lock(&g_lock);
    handler = g_handler;
  }
  const MsgResult enter =
      defaultButton && HasButton(buttons, *defaultButton) ? *defaultButton : FirstButton(buttons);
  const MessageRequest request{caption, text, icon, buttons, enter};
  if (handler) return handler(request);
  std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
  return enter;
}

void ShowError(const QString& text) { ShowMessage(QStringLiteral("Varnel"), text, MsgIcon::Error); }

void ShowError(const QString& text, const QString& subject) {
  ShowError(text + QStringLiteral(" - ") + subject);
}

void ShowErrorOnGuiThread(const QString& text) {
  RunOnGuiThread([&] { ShowError(text); });
}

}  // namespace kvx
