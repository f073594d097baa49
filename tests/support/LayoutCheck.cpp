#include "support/LayoutCheck.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>

#include "app/LanguageFile.h"
#include "platform/TextFile.h"
#include "support/TestPaths.h"

namespace kvx::test {
namespace {

QString Name(const QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

QString Fault(const QWidget* w, const QString& text, QSize need) {
  return QStringLiteral("%1 '%2' needs %3x%4, has %5x%6")
      .arg(Name(w), text)
      .arg(need.width())
      .arg(need.height())
      .arg(w->width())
      .arg(w->height());
}

// What a push button needs around its text, as the style reckons it, without the style's minimum width.
QSize PushButtonNeed(const QPushButton* b) {
  const QFontMetrics fm = b->fontMetrics();
  const QStyle* style = b->style();
  const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
  const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
  int width = fm.horizontalAdvance(QString(b->text()).remove(u'&')) + margin + frame;
  if (!b->icon().isNull()) width += b->iconSize().width() + 4;
  return {width, fm.height() + frame};
}

}  // namespace

PopisType ShippedTexts() {
  kvx::LineReader reader;
  EXPECT_TRUE(reader.Open(DataDir() + QStringLiteral("/US.lng")));
  // Sized as the program sizes it for the shipped file.
  PopisType table;
  table.Resize(std::max(reader.ReadLine().left(3).trimmed().toInt(), kLanguageTableMinSize));
  while (!reader.Eof()) {
    const QString line = reader.ReadLine();
    bool number = false;
    const int n = line.left(3).toInt(&number);
    if (number) table.Set(n, line.mid(4));
  }
  return table;
}

const char* FontSizeName(TFontSize size) { return size == TFontSize::Default ? "default" : "large"; }

ScopedAppFont::ScopedAppFont(TFontSize size) : previous_(QApplication::font()) {
  if (size == TFontSize::Default) return;
  QFont large = previous_;
  large.setPointSizeF(previous_.pointSizeF() * 1.5);
  QApplication::setFont(large);
}

ScopedAppFont::~ScopedAppFont() { QApplication::setFont(previous_); }

ScopedStyleSheet::ScopedStyleSheet(const QString& sheet) { qApp->setStyleSheet(sheet); }

ScopedStyleSheet::~ScopedStyleSheet() { qApp->setStyleSheet(QString()); }

QStringList ClippedTexts(QWidget& window) {
  QStringList faults;
  for (QWidget* w : window.findChildren<QWidget*>()) {
    if (!w->isVisibleTo(&window) || w->width() <= 0) continue;
    QString text;
    QSize need;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      text = label->text();
      if (text.isEmpty()) continue;
      need = label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint();
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
      text = button->text();
      if (text.isEmpty()) continue;
      need = PushButtonNeed(button);
    } else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
      text = static_cast<QAbstractButton*>(w)->text();
      if (text.isEmpty()) continue;
      need = w->sizeHint();
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
      text = group->title();
      if (text.isEmpty()) continue;
      need = QSize(group->minimumSizeHint().width(), 0);
    } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
               qobject_cast<QAbstractSpinBox*>(w)) {
      // A field inside a combo or spin box is that control's own business.
      if (qobject_cast<QLineEdit*>(w) &&
          (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())))
        continue;
      need = QSize(0, w->minimumSizeHint().height());
    } else {
      continue;
    }
    if (need.width() > w->width() || need.height() > w->height()) faults << Fault(w, text, need);
  }
  return faults;
}

void ExpectTextsFit(QWidget& window, const QString& name, TFontSize size) {
  QApplication::processEvents();
  EXPECT_EQ(ClippedTexts(window).join(u'\n').toStdString(), "") << name.toStdString();
  QDir().mkpath(ArtifactDir());
  const QString file = ArtifactDir() + u'/' + name + u'-' + QLatin1String(FontSizeName(size)) + ".png";
  EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
}

}  // namespace kvx::test
