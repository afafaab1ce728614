#include "platform/speaker.h"

#include <cctype>
#include <cmath>

#include "platform/clock.h"

namespace tv {

void Sound(Speaker& speaker, double hertz, double ticks) {
  speaker.Tone(hertz, ticks / kTicksPerSecond);
}

namespace {

// A cursor over the macro text that skips blanks, as PLAY did.
struct MacroReader {
  const std::string& text;
  std::size_t pos = 0;

  void SkipBlanks() {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == ';')) ++pos;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos >= text.size();
  }
  char Next() {
    SkipBlanks();
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos++])));
  }
  char Peek() {
    SkipBlanks();
    return pos < text.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos]))) : '\0';
  }
  // A decimal number, or -1 when none follows.
  int Number() {
    SkipBlanks();
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) return -1;
    int value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
      if (value < 100000) value = value * 10 + (text[pos] - '0');
      ++pos;
    }
    return value;
  }
  double Dots() {
    double factor = 1.0;
    while (Peek() == '.') {
      ++pos;
      factor *= 1.5;
    }
    return factor;
  }
};

}  // namespace

void PlayMacro(Speaker& speaker, const std::string& macro) {
  int tempo = 120;   // quarter notes a minute
  int length = 4;    // 1 whole ... 64 sixty-fourth
  int octave = 4;    // octave 3 begins at middle C
  double sounding = 7.0 / 8.0;  // MN; ML 1, MS 3/4

  // A note of the given length (1-64) at the tempo, in seconds.
  const auto seconds_of = [&](int note_length) { return 240.0 / (tempo * note_length); };
  const auto play = [&](int note_number, int note_length, double dots) {
    // note_number: 0 rest, 1 = C of octave 0 ... 84
    const double duration = seconds_of(note_length) * dots;
    if (note_number <= 0) {
      speaker.Rest(duration);
      return;
    }
    // A of octave 3 (note 46) is 440 Hz.
    const double hertz = 440.0 * std::pow(2.0, (note_number - 46) / 12.0);
    const double on = duration * sounding;
    speaker.Tone(hertz, on);
    if (duration - on > 1e-9) speaker.Rest(duration - on);
  };

  MacroReader in{macro};
  static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  while (!in.AtEnd()) {
    const char command = in.Next();
    if (command >= 'A' && command <= 'G') {
      int semitone = kSemitone[command - 'A'];
      const char accidental = in.Peek();
      if (accidental == '#' || accidental == '+') {
        ++semitone;
        ++in.pos;
      } else if (accidental == '-') {
        --semitone;
        ++in.pos;
      }
      int note_length = in.Number();
      if (note_length < 1 || note_length > 64) note_length = length;
      const double dots = in.Dots();
      int number = octave * 12 + semitone + 1;
      if (number < 1) number = 1;
      if (number > 84) number = 84;
      play(number, note_length, dots);
    } else if (command == 'N') {
      const int number = in.Number();
      const double dots = in.Dots();
      if (number >= 0 && number <= 84) play(number, length, dots);
    } else if (command == 'O') {
      const int value = in.Number();
      if (value >= 0 && value <= 6) octave = value;
    } else if (command == 'L') {
      const int value = in.Number();
      if (value >= 1 && value <= 64) length = value;
    } else if (command == 'T') {
      const int value = in.Number();
      if (value >= 32 && value <= 255) tempo = value;
    } else if (command == 'P') {
      int value = in.Number();
      if (value < 1 || value > 64) value = length;
      const double dots = in.Dots();
      speaker.Rest(seconds_of(value) * dots);
    } else if (command == 'M') {
      const char style = in.Next();
      if (style == 'N') sounding = 7.0 / 8.0;
      if (style == 'L') sounding = 1.0;
      if (style == 'S') sounding = 3.0 / 4.0;
      // MF and MB (foreground/background) change nothing here: a tone
      // always lasts its time.
    } else if (command == '<') {
      if (octave > 0) --octave;
    } else if (command == '>') {
      if (octave < 6) ++octave;
    }
    // Anything else is skipped, as an unknown macro character.
  }
}

}  // namespace tv
