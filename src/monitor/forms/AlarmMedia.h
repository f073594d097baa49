#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

#include "monitor/MonitorPorts.h"

// The sound output and the picture decoder of the alarms. Until the sound
// worker and the own JPEG decoder are in the tree this is the one place that
// stands in for them: the alarms are silent and pictures go through Qt.
namespace kvx {

std::unique_ptr<TAlarmSound> MakeAlarmSound();

// Plays a wave file once, asynchronously; a missing file does nothing.
void PlayWaveFile(const QString& path);

// The picture of a message window; nothing when the file is missing, cannot
// be decoded or is larger than a message window could ever show.
std::optional<QImage> LoadMessagePicture(const QString& path);

// The picture a message window shows without one of its own (125 x 41).
QImage DefaultMessagePicture();

}  // namespace kvx
