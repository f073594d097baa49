// Any bytes as a wave file the sound output is given to play: opening and
// reading it to its end never ends the program, a file that opens has a
// format a device can take, and no read gives more frames than asked.
//
// libsndfile is not instrumented, so its own paths give no coverage. What it
// reports instead stands in for them: every line of its parse log (numbers
// left out), its error, the format and the size bands of what was read each
// count as a feature of their own.
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/WaveFile.h"

namespace {

constexpr long kChunk = 1024;
// Enough for minutes of sound: a file that decodes to more only takes longer.
constexpr long long kMostFrames = 1LL << 24;

__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t g_features[1 << 14];

void Feature(std::size_t kind, std::size_t value) {
  const std::size_t at = (kind * 0x9E3779B1u + value) % sizeof g_features;
  if (g_features[at] < 255) ++g_features[at];
}

// What libsndfile made of the file, as features.
void Observe(const QString& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
  Feature(1, static_cast<std::size_t>(sf_error(file)));
  if (!file) return;
  Feature(2, static_cast<std::size_t>(info.format));
  Feature(3, static_cast<std::size_t>(info.channels));
  Feature(4, std::bit_width(static_cast<unsigned>(info.samplerate)));
  Feature(5, std::bit_width(static_cast<unsigned long long>(info.frames)));
  char log[8192] = {};
  sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
  std::string line;
  for (const char* p = log; *p; ++p) {
    if (*p == '\n') {
      Feature(6, qHash(QByteArray::fromStdString(line)));
      line.clear();
    } else if (*p < '0' || *p > '9') {
      line += *p;
    }
  }
  sf_close(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sound.wav"));
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
      std::abort();
  }
  Observe(path);
  kvx::WaveFile wave(path);
  if (!wave.IsOpen()) return 0;
  if (wave.Channels() < 1 || wave.Channels() > kvx::WaveFile::kMaxChannels ||
      wave.Rate() < kvx::WaveFile::kMinRate || wave.Rate() > kvx::WaveFile::kMaxRate)
    std::abort();
  // Exactly one chunk of samples: a read past it is a heap overflow.
  std::vector<short> buffer(static_cast<std::size_t>(kChunk * wave.Channels()));
  long long total = 0;
  while (total < kMostFrames) {
    const long n = wave.Read(buffer.data(), kChunk);
    if (n < 0 || n > kChunk) std::abort();
    if (n == 0) break;
    total += n;
  }
  Feature(7, std::bit_width(static_cast<unsigned long long>(total)));
  return 0;
}
