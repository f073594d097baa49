#pragma once

#include <QLabel>
#include <QWidget>
#include <array>

#include "app/StatusBarLayout.h"

// A panel of the status bar. The bar gives it its width (TStatusPanels); a text longer than that is
// drawn shortened, a short text at its end and the data file's path in its folders first
// (ElidePath), and the whole text is the panel's tip. text() is always the whole text.
class TStatusPanel : public QLabel {
 public:
  enum class TFit { Text, Path };
  TStatusPanel(int designWidth, Qt::Alignment align, TFit fit, QWidget* parent);

  // What the bar shares its width by, at the current font.
  TStatusPanelNeed Need() const;
  // The whole text's width; the least is the design's, whatever the text.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Beside the text on either side, within the frame.
  int Side() const;
  // What the text needs beside itself: the frame, the margins and the sides.
  int Chrome() const;
  // The room the text is drawn in.
  QRect TextRoom() const;

  const int designWidth_;
  const TFit fit_;
};

// The panels of the status bar side by side, filling it. Its least width is the sum of the design's
// widths, whatever the texts and the font, so that no text ever makes the window grow; the panels
// share the width it has by StatusPanelWidths.
class TStatusPanels : public QWidget {
 public:
  explicit TStatusPanels(QWidget* parent);

  // Panel p's design width, alignment and object name "StatusPanel<p>"; the last holds a path.
  TStatusPanel& Panel(int p) const { return *panels_[p]; }
  void SetTexts(const std::array<QString, kStatusPanelCount>& texts);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int Gap() const;
  void Arrange();

  std::array<TStatusPanel*, kStatusPanelCount> panels_{};
};
