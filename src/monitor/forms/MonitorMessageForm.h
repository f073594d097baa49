#pragma once

#include <QImage>
#include <QWidget>
#include <memory>

#include "monitor/MonitorPorts.h"

namespace Ui {
class TMonitorMessageForm;
}

// The window of one active message: its text on the scheme's colours and
// its picture centred below. The close box only hides it; the message stays
// active until it is deactivated, and the window never keeps the program running.
class TMonitorMessageForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinWidth = 200;
  static constexpr int kMaxWidth = 600;
  static constexpr int kMinHeight = 150;
  static constexpr int kMaxHeight = 200;

  explicit TMonitorMessageForm(QWidget* parent = nullptr);
  ~TMonitorMessageForm() override;

  // Caption, text, font, colours and picture (the default one when `picture`
  // is null), sized to its content and placed at its slot's position.
  void Setup(const TMessageWindowLook& look, const QString& fontName, const QImage& picture);
  void ApplyStyle(const TMessageStyle& style);
  const TMessageStyle& Style() const { return style_; }

  void FormActivate();
  void FormPaint();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<Ui::TMonitorMessageForm> ui_;
  TMessageStyle style_;
};
