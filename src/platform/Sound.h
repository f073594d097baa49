#pragma once

#include <QString>

// The two sound outputs of the program: wave files on the sound card and
// the tones of the PC speaker. Tests replace them with recording fakes.
namespace kvx {

class WavePlayer {
 public:
  virtual ~WavePlayer() = default;
  // Starts the wave and returns at once; it replaces a wave that is playing.
  // False when the file does not exist.
  virtual bool PlayAsync(const QString& path) = 0;
  // Returns when the wave has ended or was stopped; false when nothing could
  // be played.
  virtual bool PlaySync(const QString& path) = 0;
  // Ends the wave that is playing.
  virtual void Stop() = 0;
};

class TonePlayer {
 public:
  virtual ~TonePlayer() = default;
  // Returns when the tone has ended or was stopped; false when nothing could
  // be played. Tones beyond hearing are silence of their length.
  virtual bool Tone(int frequencyHz, int durationMs) = 0;
  // Starts the tone on a thread of its own and returns at once; it replaces
  // a tone that was started so and has not begun yet.
  virtual void ToneAsync(int frequencyHz, int durationMs) = 0;
  // Ends the tones that are playing.
  virtual void Stop() = 0;
};

}  // namespace kvx
