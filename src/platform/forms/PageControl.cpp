#include "platform/forms/PageControl.h"

#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

const char* const kCaption = "kvxCaption";
const char* const kMarked = "kvxMarked";

}  // namespace

TPageControl::TPageControl(QWidget* parent)
    : QWidget(parent), tabs_(new QTabBar(this)), stack_(new QStackedWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tabs_);
  layout->addWidget(stack_, 1);
  tabs_->setExpanding(false);
  tabs_->setDrawBase(true);
  // A press on the tab that the bar shows as current may still change the
  // page (when the active page's tab is hidden), so presses count too.
  connect(tabs_, &QTabBar::tabBarClicked, this, &TPageControl::OnUserTab);
  connect(tabs_, &QTabBar::currentChanged, this, &TPageControl::OnUserTab);
}

int TPageControl::AddPage(QWidget* page, const QString& caption, bool tabVisible) {
  const QSignalBlocker block(tabs_);
  const int index = stack_->addWidget(page);
  tabs_->insertTab(index, QString());
  tabs_->setTabData(index, QVariantMap{{kCaption, caption}, {kMarked, false}});
  UpdateTabText(index);
  tabs_->setTabVisible(index, tabVisible);
  if (tabVisible && index == stack_->currentIndex()) tabs_->setCurrentIndex(index);
  return index;
}

int TPageControl::PageCount() const { return stack_->count(); }
QWidget* TPageControl::Page(int index) const { return stack_->widget(index); }
int TPageControl::IndexOf(QWidget* page) const { return stack_->indexOf(page); }
int TPageControl::ActivePageIndex() const { return stack_->currentIndex(); }
QWidget* TPageControl::ActivePage() const { return stack_->currentWidget(); }

void TPageControl::SetActivePageIndex(int index) {
  if (index < 0 || index >= PageCount()) return;
  stack_->setCurrentIndex(index);
  if (tabs_->isTabVisible(index)) {
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(index);
  }
}

bool TPageControl::TabVisible(int index) const { return tabs_->isTabVisible(index); }

void TPageControl::SetTabVisible(int index, bool visible) {
  if (index < 0 || index >= PageCount()) return;
  const QSignalBlocker block(tabs_);
  tabs_->setTabVisible(index, visible);
  if (visible && index == ActivePageIndex()) tabs_->setCurrentIndex(index);
}

QString TPageControl::PageCaption(int index) const {
  return tabs_->tabData(index).toMap().value(kCaption).toString();
}

void TPageControl::SetPageCaption(int index, const QString& caption) {
  if (index < 0 || index >= PageCount()) return;
  QVariantMap data = tabs_->tabData(index).toMap();
  data[kCaption] = caption;
  tabs_->setTabData(index, data);
  UpdateTabText(index);
}

bool TPageControl::PageMarked(int index) const {
  return tabs_->tabData(index).toMap().value(kMarked).toBool();
}

void TPageControl::SetPageMarked(int index, bool marked) {
  if (index < 0 || index >= PageCount()) return;
  QVariantMap data = tabs_->tabData(index).toMap();
  data[kMarked] = marked;
  tabs_->setTabData(index, data);
  UpdateTabText(index);
}

void TPageControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit Resized();
}

void TPageControl::OnUserTab(int index) {
  if (index < 0 || index >= PageCount() || index == ActivePageIndex()) return;
  stack_->setCurrentIndex(index);
  emit PageControlChange();
}

void TPageControl::UpdateTabText(int index) {
  const QString caption = PageCaption(index);
  const QString text = PageMarked(index) ? caption + QLatin1Char('*') : caption;
  // A text set lays every tab out anew, also when it is the same.
  if (tabs_->tabText(index) != text) tabs_->setTabText(index, text);
}
