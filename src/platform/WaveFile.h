#pragma once

#include <sndfile.h>

#include <QString>
#include <memory>

namespace kvx {

// A sound file as the sound output plays it, read with libsndfile: open when
// libsndfile reads it and its format is one a device can take (1 to 8
// channels, 1000 to 384000 frames a second), then read in order as frames
// of 16-bit samples, one per channel. libsndfile is loaded at the first
// file, not at start-up: it brings a library for each codec; without it no
// file opens, and each try says so (ReportMissingLibrary).
class WaveFile {
 public:
  static constexpr int kMaxChannels = 8;
  static constexpr int kMinRate = 1000;
  static constexpr int kMaxRate = 384000;

  explicit WaveFile(const QString& path);

  bool IsOpen() const { return file_ != nullptr; }
  int Channels() const { return channels_; }
  int Rate() const { return rate_; }
  // Fills up to `count` frames (Channels() samples each); how many, 0 at the end.
  long Read(short* frames, long count);

 private:
  struct Closer {
    void operator()(SNDFILE* f) const;
  };
  std::unique_ptr<SNDFILE, Closer> file_;
  int channels_ = 0;
  int rate_ = 0;
};

}  // namespace kvx
