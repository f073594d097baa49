#include "platform/forms/BlockedCloseFilter.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kvx {
namespace {

std::uint32_t InternAtom(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::strlen(name), name);
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  return reply ? reply->atom : 0;
}

}  // namespace

BlockedCloseFilter::BlockedCloseFilter(QWidget& window, std::function<void()> blockedClose)
    : window_(window), blockedClose_(std::move(blockedClose)) {
  const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  // Other platforms may offer the interface without an X server behind it.
  if (x11 && x11->connection() && QGuiApplication::platformName() == u"xcb")
    SetAtoms(InternAtom(x11->connection(), "WM_PROTOCOLS"),
             InternAtom(x11->connection(), "WM_DELETE_WINDOW"));
  QCoreApplication::instance()->installNativeEventFilter(this);
}

BlockedCloseFilter::~BlockedCloseFilter() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void BlockedCloseFilter::SetAtoms(std::uint32_t protocols, std::uint32_t deleteWindow) {
  protocols_ = protocols;
  deleteWindow_ = deleteWindow;
}

bool BlockedCloseFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (deleteWindow_ == 0 || eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The high bit marks an event that another client sent, as a window manager does.
  if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
  const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
  if (m->format != 32 || m->type != protocols_ || m->data.data32[0] != deleteWindow_) return false;
  const QWindow* handle = window_.windowHandle();
  if (!handle || m->window != handle->winId()) return false;
  const QWindow* modal = QGuiApplication::modalWindow();
  if (modal && modal != handle) blockedClose_();
  return false;
}

}  // namespace kvx
