#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <span>
#include <type_traits>

#include "platform/PopisType.h"
#include "platform/forms/FormTexts.h"
#include "support/LayoutCheck.h"
#include "support/TestPaths.h"

namespace kvx::test {

template <class W>
W* Child(QWidget& form, const char* name) {
  auto* w = form.findChild<W*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// The caption a text binding sets, read back by the object's kind.
inline QString CaptionOf(QWidget& form, const char* name) {
  QObject* o = form.objectName() == QLatin1String(name) ? &form : form.findChild<QObject*>(name);
  if (!o) return QStringLiteral("<missing>");
  if (auto* a = qobject_cast<QAction*>(o)) return a->text();
  if (auto* m = qobject_cast<QMenu*>(o)) return m->title();
  auto* w = qobject_cast<QWidget*>(o);
  if (!w) return QStringLiteral("<no caption>");
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (w->isWindow()) return w->windowTitle();
  if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget()))
    if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) return tabs->tabText(tabs->indexOf(w));
  return QStringLiteral("<no caption>");
}

// Every binding of the table reached its object with its text.
inline void ExpectTexts(QWidget& form, std::span<const TTextBinding> table, const PopisType& texts) {
  for (const TTextBinding& b : table)
    EXPECT_EQ(CaptionOf(form, b.object).toStdString(),
              (texts[b.text] + QString::fromLatin1(b.suffix)).toStdString())
        << b.object;
}

// Runs `act` on the next modal dialog of type D as soon as it is shown.
template <class D = QWidget>
void WhenModal(std::type_identity_t<std::function<void(D&)>> act) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
    auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    act(*dialog);
  });
  timer->start();
}

// The form's captions from the shipped language file, laid out anew, for a picture that shows what the
// user reads.
inline void ApplyShippedTexts(QWidget& form, std::span<const TTextBinding> table) {
  static const PopisType shipped = ShippedTexts();
  ApplyTexts(form, table, shipped);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  form.resize(form.size().expandedTo(form.sizeHint()));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

inline void SaveScreenshot(QWidget& w, const QString& name) {
  QDir().mkpath(ArtifactDir());
  EXPECT_TRUE(w.grab().save(ArtifactDir() + "/" + name + ".png")) << name.toStdString();
}

}  // namespace kvx::test
