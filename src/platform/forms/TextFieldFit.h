#pragma once

#include <QObject>
#include <QStringList>

class QLineEdit;

namespace kvx {

// Keeps a line edit at least as wide as the widest of `samples` needs at whatever font it has, and at
// most the wider of that and `designWidth`; it follows every later change of its font (a style sheet sets it
// when it first polishes the field). Without it a field of the design's width shows only the end of a text
// that a larger font makes wider, as if its start were missing.
class TTextFieldFit : public QObject {
 public:
  TTextFieldFit(QLineEdit& field, QStringList samples, int designWidth);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Fit();

  QLineEdit& field_;
  const QStringList samples_;
  const int designWidth_;
};

}  // namespace kvx
