#pragma once
// Sound effects from a few lines of text: oscillators, envelopes, pitch sweeps and noise.
//
// A parameter file holds settings and voices, one a line; '#' starts a comment.
//   rate 22050            sample rate (22050 or 44100)
//   length 0.35           seconds of output (the sound is cut, with a short fade, there)
//   peak 0.8              the loudest sample, as a fraction of full scale, after mixing
//   echo 0.09 0.35        delay in seconds and feedback (0..0.9) of a simple echo
//   voice key=value ...   one sound; its keys:
//     wave=sine|square|triangle|saw|noise   duty=0.5 (square)
//     start=0 dur=0.1     when it starts and how long it is held, seconds
//     freq=440 to=220     pitch at the start and at the end of dur, Hz; curve=exp|lin
//     bend=-12            instead of to: the pitch change over dur in semitones (also per note)
//                         (for noise, freq is how often a new random value is taken)
//     notes=C5,E5,G5 step=0.06   plays the voice once per note, step seconds apart
//                         (note names C..B, optional # or b, octave 0..9)
//     vib=0.3 vibrate=6   vibrato depth in semitones and its rate in Hz
//     attack=0.005 decay=0.05 sustain=0.7 release=0.02   envelope, seconds and level
//     vol=0.5             loudness of this voice before the final peak scaling
//     lp=4000 hp=100      one-pole low- and high-pass filters, Hz (0 = off)
//     seed=1              start of the noise generator, so noise is the same every time
//
// Rendering is fully deterministic: the same file always gives the same samples.

#include <cstdint>
#include <string>
#include <vector>

namespace sfx {

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct Voice {
    Wave wave = Wave::Square;
    double duty = 0.5;
    double start = 0, dur = 0.1;
    double freq = 440, to = -1;  // to < 0: no sweep to a fixed pitch
    double bend = 0;             // semitones over dur, when there is no `to`
    bool expCurve = true;
    std::vector<double> notes;  // Hz; empty: play once at freq
    double step = 0.1;
    double vib = 0, vibRate = 6;
    double attack = 0.003, decay = 0.05, sustain = 0.7, release = 0.02;
    double vol = 0.5;
    double lowPass = 0, highPass = 0;
    uint32_t seed = 1;
};

struct Effect {
    int rate = 22050;
    double length = 0;  // 0: until the last voice ends
    double peak = 0.8;
    double echoDelay = 0, echoFeedback = 0;
    std::vector<Voice> voices;
};

// Throws std::runtime_error with the name, the line and the reason on any bad line.
Effect ParseEffect(const std::string& text, const std::string& nameForMessages);

// Mono samples in -1..1, peak-normalised to the effect's peak.
std::vector<double> Render(const Effect& effect);

// 16-bit PCM mono WAV bytes.
std::vector<uint8_t> EncodeWav(const std::vector<double>& samples, int rate);

double NoteFrequency(const std::string& name);  // "A4" = 440; throws on a bad name

}  // namespace sfx
