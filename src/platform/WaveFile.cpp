#include "platform/WaveFile.h"

#include <QFile>

namespace kvx {

WaveFile::WaveFile(const QString& path) {
  SF_INFO info{};
  file_.reset(sf_open(QFile::encodeName(path).constData(), SFM_READ, &info));
  if (!file_ || info.channels < 1 || info.channels > kMaxChannels || info.samplerate < kMinRate ||
      info.samplerate > kMaxRate) {
    file_.reset();
    return;
  }
  channels_ = info.channels;
  rate_ = info.samplerate;
}

long WaveFile::Read(short* frames, long count) {
  if (!file_ || count <= 0) return 0;
  return static_cast<long>(sf_readf_short(file_.get(), frames, count));
}

}  // namespace kvx
