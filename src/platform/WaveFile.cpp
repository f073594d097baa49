#include "platform/WaveFile.h"

#include <dlfcn.h>

#include <QFile>

namespace kvx {

namespace {

struct SndFile {
  decltype(&sf_open) Open = nullptr;
  decltype(&sf_readf_short) ReadShort = nullptr;
  decltype(&sf_close) Close = nullptr;
};

// Loaded once and kept for the run; all null when it cannot be loaded.
const SndFile& Library() {
  static const SndFile library = [] {
    void* handle = dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return SndFile{};
    SndFile l;
    l.Open = reinterpret_cast<decltype(&sf_open)>(dlsym(handle, "sf_open"));
    l.ReadShort = reinterpret_cast<decltype(&sf_readf_short)>(dlsym(handle, "sf_readf_short"));
    l.Close = reinterpret_cast<decltype(&sf_close)>(dlsym(handle, "sf_close"));
    return l.Open && l.ReadShort && l.Close ? l : SndFile{};
  }();
  return library;
}

}  // namespace

void WaveFile::Closer::operator()(SNDFILE* f) const { Library().Close(f); }

WaveFile::WaveFile(const QString& path) {
  const SndFile& library = Library();
  if (!library.Open) return;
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
