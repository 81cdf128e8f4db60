// sfxgen: renders a sound-effect parameter file into a 16-bit PCM WAV file, and reports on
// the MIDI files the music build makes.
//   sfxgen INPUT.sfx -o OUTPUT.wav
//   sfxgen midi-info FILE.mid        duration, notes per channel and held notes at the end
//   sfxgen midi-length FILE.mid      just the duration in seconds
//   sfxgen midi-loop IN.mid OUT.mid  the same file ending exactly on its last bar line
//   sfxgen wave-loop RENDER.wav SONG.mid OUT.wav
//                                    one seamless pass of SONG out of a render of it played
//                                    three times (see LoopFromRender)
//   sfxgen wave-info FILE.wav        duration, peak, RMS, clipped samples, longest quiet run

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "Smf.h"
#include "Synth.h"
#include "Wave.h"

namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open");
    // istreambuf_iterator copies every byte, where istream_iterator would skip whitespace; {} is
    // the end of the stream. An empty file gives an empty vector, which ParseWav refuses.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

int MidiInfo(const std::string& path, bool lengthOnly) {
    sfx::SmfInfo i = sfx::ReadSmf(ReadBytes(path));
    // One bare number with six decimals, where the report below rounds to three: 12.3456789 prints
    // as 12.345679 here and 12.346 there.
    if (lengthOnly) {
        std::printf("%.6f\n", i.seconds);
        return 0;
    }
    std::printf(
        "format %d\ntracks %d\ndivision %d\nend-tick %u\nlast-note-off-tick %u\nseconds %.3f\n"
        "hanging-notes %d\n",
        i.format, i.tracks, i.division, i.endTick, i.lastNoteOffTick, i.seconds, i.hangingNotes);
    // Channels without notes get no line. They are stored from 0 but printed from 1, so index 9
    // appears as channel 10.
    for (int ch = 0; ch < 16; ++ch)
        if (i.notesPerChannel[ch])
            std::printf("channel %d notes %d program %d\n", ch + 1, i.notesPerChannel[ch],
                        i.programPerChannel[ch]);
    return 0;
}

}  // namespace

// Tries the modes in turn by argument count and first word, and falls back to rendering a sound
// effect. Each mode catches its own errors; the exit status is 0 on success, 1 when the work fails
// and 2 for arguments that fit no mode. A mode word with the wrong number of arguments falls
// through to the -o test.
int main(int argc, char** argv) {
    if (argc == 3 &&
        (std::string(argv[1]) == "midi-info" || std::string(argv[1]) == "midi-length")) {
        try {
            return MidiInfo(argv[2], std::string(argv[1]) == "midi-length");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "sfxgen: %s: %s\n", argv[2], e.what());
            return 1;
        }
    }
    if (argc == 5 && std::string(argv[1]) == "wave-loop") {
        try {
            sfx::SmfInfo song = sfx::ReadSmf(ReadBytes(argv[3]));
            // The MIDI file, not the render, sets the loop length: a 30 s song rendered at 44100
            // Hz gives 1323000 frames, and the render must hold at least 2646441.
            sfx::PcmWave loop =
                sfx::LoopFromRender(sfx::ParseWav(ReadBytes(argv[2])), song.seconds);
            std::vector<uint8_t> out = sfx::EncodeWav(loop);
            std::ofstream f(argv[4], std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
            if (!f) throw std::runtime_error(std::string(argv[4]) + ": cannot write");
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "sfxgen: %s\n", e.what());
            return 1;
        }
    }
    if (argc == 3 && std::string(argv[1]) == "wave-info") {
        try {
            sfx::PcmWave w = sfx::ParseWav(ReadBytes(argv[2]));
            sfx::Levels lv = sfx::Measure(w);
            std::printf(
                "rate %d\nchannels %d\nseconds %.3f\npeak %.4f\nrms %.4f\nclipped "
                "%zu\nlongest-quiet %.3f\n",
                w.rate, w.channels, w.Seconds(), lv.peak, lv.rms, lv.clipped, lv.longestQuiet);
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "sfxgen: %s: %s\n", argv[2], e.what());
            return 1;
        }
    }
    // Rendering also has argc 4, so this test must come first: midi-loop IN OUT would otherwise
    // fail the -o test below and only print the usage text.
    if (argc == 4 && std::string(argv[1]) == "midi-loop") {
        try {
            // The new file is complete in memory before argv[3] is opened, so an exception here
            // leaves the old output alone, and IN and OUT may be the same path.
            std::vector<uint8_t> out = sfx::EndOnBarLine(ReadBytes(argv[2]));
            std::ofstream f(argv[3], std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
            if (!f) throw std::runtime_error(std::string(argv[3]) + ": cannot write");
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "sfxgen: %s: %s\n", argv[2], e.what());
            return 1;
        }
    }
    if (argc != 4 || std::string(argv[2]) != "-o") {
        std::fputs(
            "usage: sfxgen INPUT.sfx -o OUTPUT.wav\n       sfxgen midi-info|midi-length FILE.mid\n"
            "       sfxgen midi-loop IN.mid OUT.mid\n"
            "       sfxgen wave-loop RENDER.wav SONG.mid OUT.wav\n"
            "       sfxgen wave-info FILE.wav\n",
            stderr);
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) throw std::runtime_error(std::string(argv[1]) + ": cannot open");
        std::ostringstream text;
        text << in.rdbuf();
        sfx::Effect e = sfx::ParseEffect(text.str(), argv[1]);
        // Render returns bare samples, so e.rate must be handed on here; another rate would change
        // both pitch and length on playback.
        std::vector<uint8_t> wav = sfx::EncodeWav(sfx::Render(e), e.rate);
        // The bytes go to a side file first, so the output path is touched only by the rename,
        // after parsing, rendering and the write check have succeeded.
        std::string tmp = std::string(argv[3]) + ".tmp";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
            if (!out) throw std::runtime_error(tmp + ": cannot write");
        }
        // The block above has closed the stream by now, which passes on its buffered bytes;
        // renaming earlier could expose a partial file.
        if (std::rename(tmp.c_str(), argv[3]) != 0)
            throw std::runtime_error(std::string(argv[3]) + ": cannot replace");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sfxgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
