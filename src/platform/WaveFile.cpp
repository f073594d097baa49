#include "platform/WaveFile.h"

#include <QFile>

#include "platform/LateLibrary.h"

namespace kvx {

namespace {

constexpr char kSndFile[] = "libsndfile.so.1";

struct SndFile {
  decltype(&sf_open) Open = nullptr;
  decltype(&sf_readf_short) ReadShort = nullptr;
  decltype(&sf_close) Close = nullptr;
};

// Loaded once and kept for the run; all null when it cannot be loaded.
const SndFile& Library() {
  static const SndFile library = [] {
    LateLibrary library(kSndFile);
    SndFile l;
    library.Bind("sf_open", l.Open);
    library.Bind("sf_readf_short", l.ReadShort);
    library.Bind("sf_close", l.Close);
    return library.Missing().isEmpty() ? l : SndFile{};
  }();
  return library;
}

}  // namespace

void WaveFile::Closer::operator()(SNDFILE* f) const { Library().Close(f); }

WaveFile::WaveFile(const QString& path) {
  const SndFile& library = Library();
  if (!library.Open) {
    ReportMissingLibrary({QString::fromLatin1(kSndFile), QStringLiteral("WAV"), TLibraryUse::Sounds});
    return;
  }
  SF_INFO info{};
  file_.reset(library.Open(QFile::encodeName(path).constData(), SFM_READ, &info));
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
  return static_cast<long>(Library().ReadShort(file_.get(), frames, count));
}

}  // namespace kvx
