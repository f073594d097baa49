#include <gtest/gtest.h>

#include <QStringList>

#include "platform/forms/LazyWindow.h"

namespace {

struct Window {
  QStringList calls;
};

TEST(LazyWindow, MadeOnceAtFirstUseWithEachHookRunOnce) {
  int made = 0;
  TLazyWindow<Window> lazy([&] {
    ++made;
    return std::make_unique<Window>();
  });
  lazy.WhenMade([](Window& window) { window.calls << "before"; });
  EXPECT_EQ(made, 0);

  Window& w = *lazy;
  EXPECT_EQ(made, 1);
  EXPECT_EQ(w.calls, QStringList{"before"});
  lazy.WhenMade([](Window& window) { window.calls << "after"; });
  EXPECT_EQ(&*lazy, &w);
  EXPECT_EQ(lazy->calls, (QStringList{"before", "after"}));
  EXPECT_EQ(made, 1);
}

}  // namespace
