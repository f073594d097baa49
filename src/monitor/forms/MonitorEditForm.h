#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "monitor/MonitorData.h"
#include "platform/PopisType.h"
#include "platform/forms/FormTexts.h"

namespace Ui {
class TMonitorEditForm;
}

// The message dialog: one message's text, colours, size, blink, sound,
// activation and window. The exchange fields go in before the showing and
// OK writes the controls back into them.
class TMonitorEditForm : public QDialog {
  Q_OBJECT

 public:
  enum class TFileKind { Sound, Picture };

  explicit TMonitorEditForm(const PopisType& languageTable, QWidget* parent = nullptr);
  ~TMonitorEditForm() override;

  static std::span<const kvx::TTextBinding> Texts();
  static QStringList SoundFilters();
  static QStringList PictureFilters();

  TMessageFields Fields;

  // Chooses a file starting at `current`; nothing when cancelled. Runs the
  // open dialogs unless replaced (tests).
  std::function<std::optional<QString>(TFileKind kind, const QString& current)> ChooseFile;
  // Plays a wave file once, asynchronously.
  std::function<void(const QString& path)> PlayFile;

  // Shows the dialog modally on `fields`: 1 when OK wrote them back, 2 when cancelled.
  int Execute(TMessageFields& fields);

  void FormShow();
  void OKButtonClick();
  void SoundComboChange();
  void WindowCheckClick();
  void OpenSoundButtonClick();
  void PlayButtonClick();
  void OpenPictureButtonClick();

  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<QString> RunOpenDialog(TFileKind kind, const QString& current);
  // Asks for a file of `kind` and hands the choice to `apply`, unless it has
  // characters the monitoring file cannot store (then a message says so).
  void ChooseAndSetPath(TFileKind kind, const QString& current,
                        void (TMonitorEditForm::*apply)(const QString&));
  void SetSoundFile(const QString& path);
  void SetPictureFile(const QString& path);

  const PopisType& languageTable_;
  std::unique_ptr<Ui::TMonitorEditForm> ui_;
  bool shownBringToFront_ = false;
};
