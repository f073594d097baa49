#pragma once

#include <QWidget>

class QStackedWidget;
class QTabBar;

// A tab bar over stacked pages. A page can be the active one while its tab is
// hidden. Only a change made by the user emits PageControlChange; the
// program's own SetActivePageIndex is silent.
//
// In a Qt Designer layout, lay the pages out in a QTabWidget and promote it to
// TPageControl (header "platform/forms/PageControl.h"): the code uic
// writes calls the lower-case functions below.
class TPageControl : public QWidget {
  Q_OBJECT
 public:
  explicit TPageControl(QWidget* parent = nullptr);

  // Adds a page at the end and returns its index. The first page added becomes active.
  int AddPage(QWidget* page, const QString& caption, bool tabVisible = true);
  int PageCount() const;
  QWidget* Page(int index) const;
  int IndexOf(QWidget* page) const;

  int ActivePageIndex() const;
  QWidget* ActivePage() const;
  // Makes a page active, its tab hidden or not; an index out of range is ignored.
  void SetActivePageIndex(int index);

  bool TabVisible(int index) const;
  void SetTabVisible(int index, bool visible);
  QString PageCaption(int index) const;
  void SetPageCaption(int index, const QString& caption);
  // A marked page shows its caption followed by "*"; the caption itself stays.
  bool PageMarked(int index) const;
  void SetPageMarked(int index, bool marked);

  QTabBar* TabBar() const { return tabs_; }

  // What uic calls for a promoted QTabWidget.
  int addTab(QWidget* page, const QString& caption) { return AddPage(page, caption, true); }
  int indexOf(QWidget* page) const { return IndexOf(page); }
  void setTabText(int index, const QString& caption) { SetPageCaption(index, caption); }
  void setCurrentIndex(int index) { SetActivePageIndex(index); }
  int currentIndex() const { return ActivePageIndex(); }
  int count() const { return PageCount(); }

 signals:
  void PageControlChange();
  // Every change of the control's size.
  void Resized();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnUserTab(int index);
  void UpdateTabText(int index);

  QTabBar* tabs_;
  QStackedWidget* stack_;
};
