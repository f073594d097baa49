#include "platform/MessageBox.h"

#include <QMutex>
#include <cstdio>

#include "platform/GuiThread.h"

namespace kvx {
namespace {

QMutex g_lock;
MessageHandler g_handler;

int FirstButton(MsgButtons b) {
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

}  // namespace

MessageHandler SetMessageHandler(MessageHandler handler) {
  QMutexLocker lock(&g_lock);
  std::swap(g_handler, handler);
  return handler;
}

int ShowMessage(const QString& caption, const QString& text, MsgIcon icon, MsgButtons buttons) {
  MessageHandler handler;
  {
    QMutexLocker lock(&g_lock);
    handler = g_handler;
  }
  const MessageRequest request{caption, text, icon, buttons};
  if (handler) return handler(request);
  std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
  return FirstButton(buttons);
}

void ShowError(const QString& text) { ShowMessage(QStringLiteral("Varnel"), text, MsgIcon::Error); }

void ShowError(const QString& text, const QString& subject) {
  ShowError(text + QStringLiteral(" - ") + subject);
}

void ShowErrorOnGuiThread(const QString& text) {
  RunOnGuiThread([&] { ShowError(text); });
}

}  // namespace kvx
