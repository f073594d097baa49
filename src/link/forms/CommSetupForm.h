#pragma once

#include <QDialog>
#include <memory>

#include "link/Komunikace.h"

namespace Ui {
class TCommSetupForm;
}
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;
class QCheckBox;

// The connection-settings dialog: COM port and speed, or TCP address and port.
class TCommSetupForm : public QDialog, public TCommSetupView {
  Q_OBJECT

 public:
  explicit TCommSetupForm(QWidget* parent = nullptr);
  ~TCommSetupForm() override;

  void SetPortList(const QStringList& ports) override;
  void SetSpeedList(const QStringList& speeds) override;
  bool Execute() override;

  // The radio group's item index: 0 COM port, 1 TCP/IP.
  int ConnTypeIndex() const;
  void SetConnTypeIndex(int index);

  QComboBox* ComboPortNum() const;
  QComboBox* ComboPortSpeed() const;
  QLineEdit* IPAddressEdit() const;
  QLineEdit* IPPortEdit() const;
  QCheckBox* DumpReadBox() const;
  QPushButton* OKButton() const;
  QPushButton* CancelButton() const;

  void FormShow();
  void ConnTypeRadioClick();
  void OKButtonClick();
  void CancelButtonClick();
  // Escape cancels, Enter confirms; true when the key was taken.
  bool KeyDown(int key);

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Refuse(QWidget* control, int text);

  std::unique_ptr<Ui::TCommSetupForm> ui_;
  QButtonGroup* radio_ = nullptr;
};
