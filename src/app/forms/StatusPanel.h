#pragma once

#include <QLabel>

// A panel of the status bar, never narrower than its width in the design. A panel for a short text (a
// model's name, the connection) is as wide as its text needs at the current font, so the window grows
// with it. The panel that takes the rest of the bar holds a path, which has no bound: it keeps the
// design's width as its least, draws a text longer than its room shortened in the middle, and shows the
// whole text as its tip. text() is always the whole text.
class TStatusPanel : public QLabel {
 public:
  enum class TFit { Text, Rest };
  TStatusPanel(int designWidth, Qt::Alignment align, TFit fit, QWidget* parent);

  void SetText(const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int Padding() const;

  const int designWidth_;
  const TFit fit_;
};
