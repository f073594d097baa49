#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TInfoForm;
}

// The working notice: a small window with one line, shown without blocking
// around slow steps and closed by the code that showed it.
class TInfoForm : public QDialog {
  Q_OBJECT

 public:
  explicit TInfoForm(QWidget* parent = nullptr);
  ~TInfoForm() override;

  // Shows the notice with `text`, painted before the slow step starts.
  void ShowText(const QString& text);
  QString Text() const;

 private:
  std::unique_ptr<Ui::TInfoForm> ui_;
};
