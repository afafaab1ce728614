#pragma once
// PC speaker. A tone lasts exactly its time: the programs' timing counts on it.

#include <string>

namespace tv {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // Sounds the frequency for the seconds and returns when it has sounded.
  virtual void Tone(double hertz, double seconds) = 0;
  // Silence for the seconds (a rest or the staccato gap of a note).
  virtual void Rest(double seconds) = 0;
};

// BASIC SOUND: a tone of the given clock ticks (18.2 a second).
void Sound(Speaker& speaker, double hertz, double ticks);
// BASIC PLAY: the music-macro language (T tempo, L length, O octave, MS/MN/ML,
// notes A-G with # + -, P pauses, < >). "T150L64MSO3A" is a 440 Hz note of
// 0.025 s, three quarters sounding and one quarter silent.
void PlayMacro(Speaker& speaker, const std::string& macro);

}  // namespace tv
