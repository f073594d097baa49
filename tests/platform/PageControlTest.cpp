#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include "platform/forms/Grid.h"
#include "platform/forms/PageControl.h"
#include "ui_PromotedForm.h"

namespace {

class PageControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"MemoryPage", "UserPage", "HistoryPage", "BatteryPage"}) {
      auto* page = new QLabel(QString::fromLatin1(name));
      page->setObjectName(QString::fromLatin1(name));
      pages.AddPage(page, QString::fromLatin1(name).chopped(4),
                    page->objectName() != "HistoryPage" && page->objectName() != "BatteryPage");
    }
    pages.resize(400, 300);
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
  }

  void ClickTab(int index) {
    QTest::mouseClick(pages.TabBar(), Qt::LeftButton, {}, pages.TabBar()->tabRect(index).center());
  }

  TPageControl pages;
};

}  // namespace

TEST_F(PageControlTest, HiddenTabPageCanBeActive) {
  EXPECT_EQ(pages.PageCount(), 4);
  EXPECT_EQ(pages.ActivePageIndex(), 0);
  EXPECT_FALSE(pages.TabVisible(2));
  QSignalSpy change(&pages, &TPageControl::PageControlChange);
  pages.SetActivePageIndex(2);
  EXPECT_EQ(pages.ActivePageIndex(), 2);
  EXPECT_EQ(pages.ActivePage()->objectName(), "HistoryPage");
  EXPECT_TRUE(pages.ActivePage()->isVisible());
  EXPECT_FALSE(pages.Page(0)->isVisible());
  EXPECT_FALSE(pages.TabVisible(2));
  pages.SetActivePageIndex(9);
  EXPECT_EQ(pages.ActivePageIndex(), 2);
  EXPECT_EQ(change.count(), 0);

  // The bar still shows tab 0 as current (a hidden current tab would be drawn
  // half): pressing it goes back to page 0.
  ClickTab(0);
  EXPECT_EQ(pages.ActivePageIndex(), 0);
  EXPECT_EQ(change.count(), 1);
  EXPECT_TRUE(pages.Page(0)->isVisible());
}

TEST_F(PageControlTest, OnlyUserChangesSignal) {
  QSignalSpy change(&pages, &TPageControl::PageControlChange);
  ClickTab(1);
  EXPECT_EQ(pages.ActivePageIndex(), 1);
  EXPECT_EQ(change.count(), 1);
  ClickTab(1);  // already active
  EXPECT_EQ(change.count(), 1);
  pages.SetActivePageIndex(0);
  pages.SetTabVisible(3, true);
  pages.SetActivePageIndex(3);
  EXPECT_EQ(pages.TabBar()->currentIndex(), 3);
  EXPECT_EQ(change.count(), 1);
  // Hiding the active page's tab leaves the page active.
  pages.SetTabVisible(3, false);
  EXPECT_EQ(pages.ActivePageIndex(), 3);
  EXPECT_EQ(change.count(), 1);
  // The keyboard is the user too.
  pages.TabBar()->setFocus();
  const int target = pages.TabBar()->currentIndex() == 0 ? 1 : 0;
  pages.TabBar()->setCurrentIndex(target);
  EXPECT_EQ(pages.ActivePageIndex(), target);
  EXPECT_EQ(change.count(), 2);
}

TEST_F(PageControlTest, SignalsEveryResize) {
  QSignalSpy resized(&pages, &TPageControl::Resized);
  pages.resize(500, 300);
  pages.resize(500, 320);
  EXPECT_EQ(resized.count(), 2);
}

TEST_F(PageControlTest, MarkerStaysApartFromCaption) {
  pages.SetPageCaption(1, "File*");
  pages.SetPageMarked(1, true);
  EXPECT_EQ(pages.TabBar()->tabText(1), "File**");
  EXPECT_EQ(pages.PageCaption(1), "File*");
  pages.SetPageMarked(1, false);
  EXPECT_EQ(pages.TabBar()->tabText(1), "File*");
  EXPECT_FALSE(pages.PageMarked(1));
  pages.SetPageCaption(2, "");
  pages.SetPageMarked(2, true);
  EXPECT_EQ(pages.TabBar()->tabText(2), "*");
}

TEST(PageControlDesigner, PromotedWidgetsTakeTheirPagesFromTheLayout) {
  QWidget form;
  Ui::PromotedForm ui;
  ui.setupUi(&form);
  EXPECT_EQ(ui.PageControl->PageCount(), 2);
  EXPECT_EQ(ui.PageControl->IndexOf(ui.UserPage), 1);
  EXPECT_EQ(ui.PageControl->PageCaption(1), "File view");
  EXPECT_EQ(ui.PageControl->ActivePageIndex(), 0);
  auto* grid = form.findChild<TGrid*>("MemGrid");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->parentWidget(), ui.MemoryPage);
  EXPECT_EQ(grid->RowHeight(0), 20);
}
