/*
 * Turns a text description of a sound effect into the bytes of a 16-bit mono WAV file. ParseEffect
 * reads settings and voice lines into an Effect, Render mixes the voices into one buffer of
 * doubles, and EncodeWav packs the samples. Within Render, RenderVoice adds one note at a time;
 * the echo, the cut to length and the peak scaling then work on the whole mix, in that order.
 * Ranges are checked while parsing, and rendering relies on them, for instance when it divides by
 * a voice's dur.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>

namespace sfx {

namespace {

constexpr double kPi = 3.14159265358979323846;

// stod stops at the first character it cannot use, so comparing used with the size refuses "0.5s",
// where 3 of 4 characters were read. It also accepts "inf" and "nan", hence the isfinite test.
double ParseNumber(const std::string& s, const std::string& what) {
    size_t used = 0;
    double v = 0;
    try {
        v = std::stod(s, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used != s.size() || !std::isfinite(v))
        throw std::invalid_argument(what + " needs a number, not '" + s + "'");
    return v;
}

double Ranged(const std::string& s, const std::string& what, double lo, double hi) {
    double v = ParseNumber(s, what);
    if (v < lo || v > hi) {
        std::ostringstream o;
        o << what << " must be between " << lo << " and " << hi;
        throw std::invalid_argument(o.str());
    }
    return v;
}

// Reads what follows the word "voice" on a line. Keys may come in any order and a repeated key
// overrides, except notes, which adds to the list. Errors carry no position; ParseEffect puts the
// name and line in front.
Voice ParseVoice(std::istringstream& fields) {
    Voice v;
    std::string item;
    while (fields >> item) {
        size_t eq = item.find('=');
        if (eq == std::string::npos || eq == 0)
            throw std::invalid_argument("expected key=value, not '" + item + "'");
        std::string key = item.substr(0, eq), val = item.substr(eq + 1);
        if (key == "wave") {
            static const std::map<std::string, Wave> waves = {{"sine", Wave::Sine},
                                                              {"square", Wave::Square},
                                                              {"triangle", Wave::Triangle},
                                                              {"saw", Wave::Saw},
                                                              {"noise", Wave::Noise}};
            auto it = waves.find(val);
            if (it == waves.end()) throw std::invalid_argument("unknown wave '" + val + "'");
            v.wave = it->second;
        } else if (key == "duty") {
            v.duty = Ranged(val, key, 0.01, 0.99);
        } else if (key == "start") {
            v.start = Ranged(val, key, 0, 30);
        } else if (key == "dur") {
            // The lower limit keeps dur off zero, as RenderVoice divides by it.
            v.dur = Ranged(val, key, 0.001, 30);
        } else if (key == "freq") {
            v.freq = Ranged(val, key, 1, 20000);
        } else if (key == "to") {
            v.to = Ranged(val, key, 1, 20000);
        } else if (key == "bend") {
            v.bend = Ranged(val, key, -48, 48);
        } else if (key == "curve") {
            if (val != "exp" && val != "lin") throw std::invalid_argument("curve is exp or lin");
            v.expCurve = val == "exp";
        } else if (key == "notes") {
            std::istringstream names(val);
            std::string n;
            while (std::getline(names, n, ',')) v.notes.push_back(NoteFrequency(n));
            if (v.notes.empty() || v.notes.size() > 64)
                throw std::invalid_argument("notes needs 1 to 64 names");
        } else if (key == "step") {
            v.step = Ranged(val, key, 0.001, 10);
        } else if (key == "vib") {
            v.vib = Ranged(val, key, 0, 12);
        } else if (key == "vibrate") {
            v.vibRate = Ranged(val, key, 0, 100);
        } else if (key == "attack") {
            v.attack = Ranged(val, key, 0, 10);
        } else if (key == "decay") {
            v.decay = Ranged(val, key, 0, 10);
        } else if (key == "sustain") {
            v.sustain = Ranged(val, key, 0, 1);
        } else if (key == "release") {
            v.release = Ranged(val, key, 0, 10);
        } else if (key == "vol") {
            v.vol = Ranged(val, key, 0, 4);
        } else if (key == "lp") {
            v.lowPass = Ranged(val, key, 0, 20000);
        } else if (key == "hp") {
            v.highPass = Ranged(val, key, 0, 20000);
        } else if (key == "seed") {
            // Starts at 1 because an xorshift state of 0 stays 0 for good. A double holds each
            // 32-bit whole number exactly, so no seed is rounded.
            v.seed = uint32_t(Ranged(val, key, 1, 4294967295.0));
        } else {
            throw std::invalid_argument("unknown voice key '" + key + "'");
        }
    }
    return v;
}

// A small xorshift generator: plenty for noise, and the same on every machine.
struct Noise {
    uint32_t s;
    double Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return double(s) / 2147483648.0 - 1.0;
    }
};

// The step of a naive square or saw folds its overtones back below the Nyquist frequency and
// sounds harsh; subtracting a polynomial band-limited step around each edge removes most of it.
double PolyBlep(double p, double dt) {
    // p is the phase from 0 to 1 and dt the phase step of one sample; only the sample on either
    // side of the edge is changed. With dt 0.01 and p 0.005, p becomes 0.5 and the result is
    // -0.25, which lifts a saw from -0.99 to -0.74.
    if (p < dt) {
        p /= dt;
        return p + p - p * p - 1.0;
    }
    if (p > 1.0 - dt) {
        p = (p - 1.0) / dt;
        return p * p + p + p + 1.0;
    }
    return 0.0;
}

// With attack 0.01, decay 0.1 and sustain 0.5, t = 0.06 is halfway down the decay and gives 0.75.
// An attack or decay of 0 makes its test fail, so neither is ever a zero divisor.
double Envelope(const Voice& v, double t) {
    // Attack and decay run from the start; the release follows the held time.
    double level;
    if (t < v.attack)
        level = t / v.attack;
    else if (t < v.attack + v.decay)
        level = 1.0 - (1.0 - v.sustain) * (t - v.attack) / v.decay;
    else
        level = v.sustain;
    // Multiplies the level instead of replacing it, so a release that begins during attack or
    // decay does not jump.
    if (t > v.dur) level *= std::max(0.0, 1.0 - (t - v.dur) / std::max(v.release, 1e-6));
    return level;
}

// Adds one note to out and grows it when needed, never overwriting, so overlapping notes sum. The
// sum may pass 1.0; Render scales it at the end.
void RenderVoice(const Voice& v, double freq, double start, int rate, std::vector<double>& out) {
    // Even a release of 0 gets 2 ms of fade, so the note does not stop with a step.
    const double release = std::max(v.release, 0.002);
    Voice env = v;
    env.release = release;
    env.attack = std::max(v.attack, 0.001);  // never start with a step: that clicks
    size_t first = size_t(std::llround(start * rate));
    size_t count = size_t(std::ceil((v.dur + release) * rate));
    if (out.size() < first + count) out.resize(first + count, 0.0);
    Noise noise{v.seed};
    double phase = 0, held = noise.Next(), lp = 0, hpIn = 0, hpOut = 0;
    // The share of the distance to the input that the low-pass covers each sample. 1.0 covers it
    // all, which leaves the signal unfiltered when lp is off.
    double lpA = v.lowPass > 0 ? 1.0 - std::exp(-2 * kPi * v.lowPass / rate) : 1.0;
    double hpA = v.highPass > 0 ? std::exp(-2 * kPi * v.highPass / rate) : 0.0;
    // An end frequency given with "to" wins over "bend". Bend counts semitones from the note, so
    // 12 takes 440 to 880 and 0 keeps the pitch level.
    double to = v.to > 0 ? v.to : freq * std::pow(2.0, v.bend / 12.0);
    for (size_t i = 0; i < count; ++i) {
        double t = double(i) / rate;
        // The glide is complete at dur and the pitch then stays put through the release.
        double u = std::min(t / v.dur, 1.0);
        // Halfway from 200 to 800, the exponential curve is at 400, an octave from either end, and
        // the linear one at 500.
        double f = v.expCurve ? freq * std::pow(to / freq, u) : freq + (to - freq) * u;
        if (v.vib > 0) f *= std::pow(2.0, v.vib / 12.0 * std::sin(2 * kPi * v.vibRate * t));
        double prev = phase;
        // The phase is summed step by step, not worked out from f * t, so the wave stays unbroken
        // while the frequency changes.
        phase += f / rate;
        double p = phase - std::floor(phase);
        double s = 0;
        switch (v.wave) {
            case Wave::Sine:
                s = std::sin(2 * kPi * p);
                break;
            case Wave::Square: {
                double dt = std::min(f / rate, 0.5);
                // The phase counted from the falling edge at duty, wrapped into 0 to 1: p 0.1 with
                // duty 0.25 gives 0.85. The two edges go in opposite directions, hence the
                // opposite signs of their corrections.
                double q = p - v.duty;
                q -= std::floor(q);
                s = (p < v.duty ? 1.0 : -1.0) + PolyBlep(p, dt) - PolyBlep(q, dt);
                break;
            }
            case Wave::Triangle:
                s = p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
                break;
            case Wave::Saw:
                s = 2 * p - 1 - PolyBlep(p, std::min(f / rate, 0.5));
                break;
            case Wave::Noise:
                // A new random value is drawn only when the phase passes a whole cycle, so freq
                // sets how coarse the noise is: 11025 at a rate of 44100 holds each value for 4
                // samples.
                if (std::floor(phase) != std::floor(prev)) held = noise.Next();
                s = held;
                break;
        }
        lp += lpA * (s - lp);
        s = lp;
        if (v.highPass > 0) {
            // A one-pole high-pass: it passes on changes of the input and lets a constant level
            // decay.
            hpOut = hpA * (hpOut + s - hpIn);
            hpIn = s;
            s = hpOut;
        }
        out[first + i] += s * v.vol * Envelope(env, t);
    }
}

}  // namespace

// Uses MIDI numbers, where A4 is 69 and 440 Hz. "Bb3" gives n = 11 - 1 = 10, then 12 * 4 + 10 =
// 58, or about 233 Hz. "Cb4" needs no special case: n is -1 and the result 59 is B3.
double NoteFrequency(const std::string& name) {
    static const int semis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
    if (name.size() < 2 || name.size() > 3 || name[0] < 'A' || name[0] > 'G')
        throw std::invalid_argument("bad note name '" + name + "'");
    int n = semis[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#')
        ++n, ++i;
    else if (name[i] == 'b')
        --n, ++i;
    // Exactly one octave digit must remain. The length is compared first, so "C#" is refused
    // before name[i] is looked at.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '9')
        throw std::invalid_argument("bad note name '" + name + "'");
    int midi = 12 * (name[i] - '0' + 1) + n;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Effect ParseEffect(const std::string& text, const std::string& name) {
    Effect e;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string word;
        // Blank lines and pure comments are skipped but have been counted, so the line numbers in
        // messages match the text.
        if (!(fields >> word)) continue;
        try {
            std::string a, b;
            if (word == "voice") {
                e.voices.push_back(ParseVoice(fields));
                if (e.voices.size() > 256) throw std::invalid_argument("more than 256 voices");
                // ParseVoice has used up the whole line, so the checks for single-value settings
                // below do not apply.
                continue;
            }
            if (!(fields >> a)) throw std::invalid_argument(word + " needs a value");
            if (word == "rate") {
                // Compared before the conversion: a number beyond int has no int value.
                const double rate = ParseNumber(a, word);
                if (rate != 22050 && rate != 44100)
                    throw std::invalid_argument("rate is 22050 or 44100");
                e.rate = int(rate);
            } else if (word == "length") {
                e.length = Ranged(a, word, 0.01, 30);
            } else if (word == "peak") {
                e.peak = Ranged(a, word, 0.05, 0.98);
            } else if (word == "echo") {
                if (!(fields >> b))
                    throw std::invalid_argument("echo needs a delay and a feedback");
                e.echoDelay = Ranged(a, "echo delay", 0.005, 2);
                e.echoFeedback = Ranged(b, "echo feedback", 0, 0.9);
            } else {
                throw std::invalid_argument("unknown setting '" + word + "'");
            }
            if (fields >> b) throw std::invalid_argument("unexpected '" + b + "'");
        } catch (const std::invalid_argument& err) {
            throw std::runtime_error(name + ":" + std::to_string(lineNo) + ": " + err.what());
        }
    }
    if (e.voices.empty()) throw std::runtime_error(name + ": no voices");
    return e;
}

std::vector<double> Render(const Effect& e) {
    std::vector<double> out;
    for (const Voice& v : e.voices) {
        if (v.notes.empty()) {
            RenderVoice(v, v.freq, v.start, e.rate, out);
        } else {
            for (size_t k = 0; k < v.notes.size(); ++k) {
                Voice one = v;
                one.freq = v.notes[k];
                // step runs from one note's start to the next, so notes overlap when dur plus
                // release is longer.
                RenderVoice(one, v.notes[k], v.start + double(k) * v.step, e.rate, out);
            }
        }
    }
    if (e.echoDelay > 0) {
        size_t d = size_t(std::llround(e.echoDelay * e.rate));
        // Counts the repeats until one has faded to a thousandth: feedback 0.5 gives 9.97, rounded
        // up to 10. The floor of 0.01 avoids the logarithm of 0, and the resize below caps the
        // tail at four seconds.
        size_t tail =
            size_t(std::ceil(std::log(0.001) / std::log(std::max(e.echoFeedback, 0.01)))) * d;
        out.resize(out.size() + std::min(tail, size_t(4 * e.rate)), 0.0);
        // Must run forwards: out[i - d] already holds its own echo, which is how one pass makes
        // all the repeats.
        for (size_t i = d; i < out.size(); ++i) out[i] += out[i - d] * e.echoFeedback;
    }
    if (e.length <= 0) {
        // Without a fixed length, end where the sound has died away.
        double loud = 0;
        // The threshold follows the loudest sample, since the mix is not scaled yet. In pure
        // silence it is 0, no sample is below it, and the length stays.
        for (double s : out) loud = std::max(loud, std::fabs(s));
        size_t end = out.size();
        while (end > 0 && std::fabs(out[end - 1]) < loud * 1e-3) --end;
        out.resize(end);
    } else {
        size_t n = size_t(std::llround(e.length * e.rate));
        if (out.size() > n) {
            // Cut with a short fade so the end never clicks.
            size_t fade = std::min(n, size_t(e.rate / 100));
            for (size_t i = 0; i < fade; ++i)
                out[n - fade + i] *= 1.0 - double(i + 1) / double(fade);
        }
        // Pads with silence when the sound is shorter than the fixed length.
        out.resize(n, 0.0);
    }
    // Measured after the cut, so the loudest sample that remains ends up at e.peak, whether that
    // means turning the mix up or down. Silence is left alone, as it would divide by 0.
    double peak = 0;
    for (double s : out) peak = std::max(peak, std::fabs(s));
    if (peak > 0)
        for (double& s : out) s *= e.peak / peak;
    return out;
}

std::vector<uint8_t> EncodeWav(const std::vector<double>& samples, int rate) {
    std::vector<uint8_t> o;
    // Shifting the bytes out one by one gives the little-endian order WAV needs on any machine.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) o.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        o.push_back(uint8_t(v));
        o.push_back(uint8_t(v >> 8));
    };
    uint32_t data = uint32_t(samples.size() * 2);
    o.insert(o.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 36 for the rest of the header plus the data.
    // 1000 samples give 2000 bytes of data, a size of 2036 and a file of 2044.
    u32(36 + data);
    o.insert(o.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(uint32_t(rate));
    u32(uint32_t(rate) * 2);
    u16(2);
    u16(16);
    o.insert(o.end(), {'d', 'a', 't', 'a'});
    u32(data);
    for (double s : samples) {
        // Scaling by 32767 both ways keeps the range symmetric, -32767 to 32767, and the clamp
        // keeps a sample beyond 1.0 from wrapping round in 16 bits.
        long v = std::lround(std::clamp(s, -1.0, 1.0) * 32767.0);
        u16(uint16_t(int16_t(v)));
    }
    return o;
}

}  // namespace sfx
