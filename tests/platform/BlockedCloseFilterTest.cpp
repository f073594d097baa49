#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <QWindow>

#include "platform/forms/BlockedCloseFilter.h"

namespace {

constexpr std::uint32_t kProtocols = 301;
constexpr std::uint32_t kDelete = 302;

// A client message as the window manager sends it, through the
// application's native filters as the X11 platform hands it on.
void Send(std::uint32_t window, std::uint32_t type, std::uint32_t what,
          std::uint8_t kind = XCB_CLIENT_MESSAGE) {
  xcb_client_message_event_t m{};
  m.response_type = kind | 0x80;
  m.format = 32;
  m.window = window;
  m.type = type;
  m.data.data32[0] = what;
  qintptr result = 0;
  QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &m, &result);
}

TEST(BlockedCloseFilter, ReportsOnlyTheDeleteRequestOfItsBlockedWindow) {
  QWidget main;
  main.show();
  QWidget other;
  other.show();
  int reported = 0;
  kvx::BlockedCloseFilter filter(main, [&] { ++reported; });
  filter.SetAtoms(kProtocols, kDelete);
  const auto id = static_cast<std::uint32_t>(main.windowHandle()->winId());

  // Not blocked: Qt delivers the close itself.
  Send(id, kProtocols, kDelete);
  EXPECT_EQ(reported, 0);

  QDialog modal(&main);
  modal.setModal(true);
  modal.show();
  ASSERT_NE(QGuiApplication::modalWindow(), nullptr);
  const struct {
    const char* name;
    std::uint32_t window, type, what;
    std::uint8_t kind;
    int reported;
  } cases[] = {
      {"the close box", id, kProtocols, kDelete, XCB_CLIENT_MESSAGE, 1},
      {"another window", static_cast<std::uint32_t>(other.windowHandle()->winId()), kProtocols, kDelete,
       XCB_CLIENT_MESSAGE, 0},
      {"another protocol", id, kProtocols, kDelete + 1, XCB_CLIENT_MESSAGE, 0},
      {"another message", id, kProtocols + 1, kDelete, XCB_CLIENT_MESSAGE, 0},
      {"another event", id, kProtocols, kDelete, XCB_PROPERTY_NOTIFY, 0},
  };
  for (const auto& c : cases) {
    reported = 0;
    Send(c.window, c.type, c.what, c.kind);
    EXPECT_EQ(reported, c.reported) << c.name;
  }
  // Not on X11 (no atoms read): inert.
  filter.SetAtoms(0, 0);
  reported = 0;
  Send(id, 0, 0);
  EXPECT_EQ(reported, 0);
}

}  // namespace
