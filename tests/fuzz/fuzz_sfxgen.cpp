// sfxgen's readers on arbitrary bytes: the first byte picks the effect parameter parser (and
// a render, when the effect is short), the MIDI reader with its bar-line trim, or the WAV
// reader with its level measurement.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Smf.h"
#include "Synth.h"
#include "Wave.h"

namespace {

// Keeps a fuzz run quick: a render is only tried for effects of a fraction of a second.
bool Short(const sfx::Effect& e) {
    double total = 0;
    for (const sfx::Voice& v : e.voices)
        total += (v.dur + v.release) * double(v.notes.empty() ? 1 : v.notes.size());
    return total < 0.5 && e.echoDelay < 0.2 && e.voices.size() <= 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> bytes(data + 1, data + size);
    try {
        switch (data[0] % 3) {
            case 0: {
                sfx::Effect e = sfx::ParseEffect(std::string(bytes.begin(), bytes.end()), "fuzz");
                if (Short(e)) (void)sfx::EncodeWav(sfx::Render(e), e.rate);
                break;
            }
            case 1: {
                (void)sfx::ReadSmf(bytes);
                (void)sfx::EndOnBarLine(bytes);
                break;
            }
            default: {
                sfx::PcmWave w = sfx::ParseWav(bytes);
                (void)sfx::Measure(w);
                break;
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
