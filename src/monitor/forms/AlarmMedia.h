#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

#include "monitor/MonitorPorts.h"

class TZvuky;
namespace kvx {
class AlsaSound;
}

namespace kvx {

// The alarm sound of the program: silent until Start gives it the program's
// folder, then the sound worker on the sound card and the speaker. The worker
// and the device, with their threads, are made at the first sound.
class TAlarmOutputs : public TAlarmSound {
 public:
  TAlarmOutputs();
  ~TAlarmOutputs() override;

  void Start(const QString& appDir, bool soundCard, bool soundSpeaker);
  // The outputs chosen in the settings, from the next pass on.
  void SetOutputs(bool soundCard, bool soundSpeaker);
  void SetSound(int kind, const QString& file) override;
  void Silence() override;
  // Plays a wave once, asynchronously (the message dialog's Play).
  void PlayWave(const QString& path);

 private:
  // Null before Start.
  AlsaSound* Device();
  TZvuky* Worker();

  bool started_ = false;
  QString appDir_;
  bool soundCard_ = false;
  bool soundSpeaker_ = false;
  std::unique_ptr<AlsaSound> device_;
  std::unique_ptr<TZvuky> worker_;
};

// The picture of a message window; nothing when the file is missing or
// cannot be decoded.
std::optional<QImage> LoadMessagePicture(const QString& path);

// The picture a message window shows without one of its own: the program's
// default picture, or a drawn one when that file cannot be read.
QImage DefaultMessagePicture(const QString& appDir);

}  // namespace kvx
