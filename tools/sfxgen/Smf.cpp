/*
 * Measures a Standard MIDI File and can move the end of its tracks to a bar line. ReadSmf walks
 * each track with a bounds-checked Cursor, gathers notes, programs, tempo changes and the latest
 * tick, then turns ticks into seconds. EndOnBarLine calls ReadSmf first and relies on its checks,
 * since it then reads chunk lengths straight from the bytes. It goes through the tracks twice with
 * WalkTrack, once to find the meter and once to copy the events with new delta times. Malformed
 * input ends in std::runtime_error.
 */
#include "Smf.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <stdexcept>

namespace sfx {

namespace {

// Holds a reference, so the bytes must outlive it. pos and end are offsets into the whole file,
// which lets a cursor made for one track stop at that track's end.
struct Cursor {
    const std::vector<uint8_t>& b;
    size_t pos, end;
    uint8_t U8() {
        if (pos >= end) throw std::runtime_error("MIDI data ends early");
        return b[pos++];
    }
    uint32_t Be(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = v << 8 | U8();
        return v;
    }
    // Seven bits a byte, high group first; a set top bit says another byte follows. 0x81 0x48
    // gives 1 << 7 | 72 = 200. A fourth byte with the top bit still set is refused.
    uint32_t Var() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t c = U8();
            v = v << 7 | (c & 0x7F);
            if (!(c & 0x80)) return v;
        }
        throw std::runtime_error("bad variable-length number");
    }
};

}  // namespace

SmfInfo ReadSmf(const std::vector<uint8_t>& bytes) {
    SmfInfo info;
    info.programPerChannel.fill(-1);
    Cursor c{bytes, 0, bytes.size()};
    // 14 bytes are the 8 of the chunk head and the 6 every header has. The test also keeps
    // bytes.size() - 8 below from wrapping round.
    if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0)
        throw std::runtime_error("not a MIDI file");
    c.pos = 4;
    uint32_t hlen = c.Be(4);
    if (hlen < 6 || hlen > bytes.size() - 8) throw std::runtime_error("bad header length");
    info.format = int(c.Be(2));
    info.tracks = int(c.Be(2));
    info.division = int(c.Be(2));
    // A set top bit marks SMPTE time instead of ticks per quarter note. Zero has to go too, as the
    // tempo sums divide by it.
    if (info.division <= 0 || info.division >= 0x8000)
        throw std::runtime_error("only tick-based timing is read");
    c.pos = 8 + hlen;
    std::map<uint32_t, uint32_t> tempo;  // tick -> microseconds per quarter note
    // Counts, not flags: a key struck twice needs two note-offs. They carry over from track to
    // track, and what is left at the end becomes hangingNotes.
    int active[16][128] = {};
    for (int t = 0; t < info.tracks; ++t) {
        if (c.end - c.pos < 8 || std::memcmp(&bytes[c.pos], "MTrk", 4) != 0)
            throw std::runtime_error("missing track");
        c.pos += 4;
        uint32_t len = c.Be(4);
        if (len > c.end - c.pos) throw std::runtime_error("track runs past the end");
        Cursor tr{bytes, c.pos, c.pos + len};
        c.pos += len;
        uint32_t tick = 0;
        uint8_t status = 0;
        while (tr.pos < tr.end) {
            tick += tr.Var();
            uint8_t s = tr.U8();
            // Running status: the byte is already the first data byte of an event that reuses the
            // last channel status. Stepping back lets it be read again as data, so after 90 3C 40
            // the bytes 3E 40 count as 90 3E 40.
            if (s < 0x80) {
                if (!status) throw std::runtime_error("running status without a status");
                --tr.pos;
                s = status;
            }
            if (s == 0xFF) {
                uint8_t type = tr.U8();
                uint32_t n = tr.Var();
                if (n > tr.end - tr.pos) throw std::runtime_error("meta event runs past the track");
                // Three bytes of microseconds per quarter note: 07 A1 20 is 500000, or 120 a
                // minute. A later change at the same tick replaces the earlier one.
                if (type == 0x51 && n == 3)
                    tempo[tick] =
                        uint32_t(bytes[tr.pos]) << 16 | bytes[tr.pos + 1] << 8 | bytes[tr.pos + 2];
                tr.pos += n;
                if (type == 0x2F) break;
                continue;
            }
            if (s == 0xF0 || s == 0xF7) {
                uint32_t n = tr.Var();
                if (n > tr.end - tr.pos) throw std::runtime_error("sysex runs past the track");
                tr.pos += n;
                continue;
            }
            status = s;
            int ch = s & 15, kind = s >> 4;
            uint8_t a = tr.U8();
            uint8_t v = (kind == 0xC || kind == 0xD) ? 0 : tr.U8();
            if (a > 127 || v > 127) throw std::runtime_error("bad data byte");
            if (kind == 0x9 && v > 0) {
                ++active[ch][a];
                ++info.notesPerChannel[ch];
            } else if (kind == 0x8 || (kind == 0x9 && v == 0)) {
                // A surplus note-off is ignored; a negative count would hide a note left hanging
                // elsewhere in the sum.
                if (active[ch][a] > 0) --active[ch][a];
                info.lastNoteOffTick = std::max(info.lastNoteOffTick, tick);
            } else if (kind == 0xC) {
                info.programPerChannel[ch] = a;
            }
        }
        info.endTick = std::max(info.endTick, tick);
    }
    for (auto& ch : active)
        for (int n : ch) info.hangingNotes += n;
    // Seconds through the tempo map (120 crotchets a minute until the first tempo).
    double us = 0;
    // With division 480, a change to 250000 at tick 960 and the end at 1920, the loop adds 960 *
    // 500000 / 480 = 1000000 and the last step 500000, so 1.5 seconds.
    uint32_t at = 0, per = 500000;
    for (auto [tk, t] : tempo) {
        if (tk >= info.endTick) break;
        us += double(tk - at) * per / info.division;
        at = tk;
        per = t;
    }
    us += double(info.endTick - at) * per / info.division;
    info.seconds = us / 1e6;
    return info;
}

namespace {

// The inverse of Cursor::Var. Groups are gathered low first and written out backwards: 200 is
// stored as 48, 81 and leaves as 81 48 (hex).
void PutVar(std::vector<uint8_t>& o, uint32_t v) {
    uint8_t buf[5];
    int n = 0;
    buf[n++] = uint8_t(v & 0x7F);
    while (v >>= 7) buf[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n) o.push_back(buf[--n]);
}

// One pass over a track's events: calls f(tick, start, end) for each event, where [start, end)
// are its bytes without the delta time, and stops after the end-of-track event.
template <class F>
void WalkTrack(const std::vector<uint8_t>& bytes, size_t pos, size_t end, F f) {
    Cursor c{bytes, pos, end};
    uint32_t tick = 0;
    uint8_t status = 0;
    while (c.pos < c.end) {
        tick += c.Var();
        size_t start = c.pos;
        uint8_t s = c.U8();
        bool eot = false;
        if (s < 0x80) {
            if (!status) throw std::runtime_error("running status without a status");
            // start was taken before this, so an event under running status is handed over without
            // a status byte. A copy stays readable only if the events keep their order and none is
            // dropped.
            --c.pos;
            s = status;
        }
        if (s == 0xFF) {
            uint8_t type = c.U8();
            uint32_t n = c.Var();
            if (n > c.end - c.pos) throw std::runtime_error("meta event runs past the track");
            c.pos += n;
            eot = type == 0x2F;
        } else if (s == 0xF0 || s == 0xF7) {
            uint32_t n = c.Var();
            if (n > c.end - c.pos) throw std::runtime_error("sysex runs past the track");
            c.pos += n;
        } else {
            status = s;
            c.U8();
            if ((s >> 4) != 0xC && (s >> 4) != 0xD) c.U8();
        }
        f(tick, start, c.pos, eot, s);
        if (eot) return;
    }
    // ReadSmf lets a track simply run out; here the end event is required, because EndOnBarLine
    // moves it.
    throw std::runtime_error("track without an end");
}

}  // namespace

std::vector<uint8_t> EndOnBarLine(const std::vector<uint8_t>& bytes) {
    SmfInfo info = ReadSmf(bytes);  // validates the whole file first
    uint32_t hlen = uint32_t(bytes[4]) << 24 | bytes[5] << 16 | bytes[6] << 8 | bytes[7];
    struct Track {
        size_t pos, end;
    };
    std::vector<Track> tracks;
    size_t pos = 8 + hlen;
    for (int t = 0; t < info.tracks; ++t) {
        uint32_t len = uint32_t(bytes[pos + 4]) << 24 | bytes[pos + 5] << 16 | bytes[pos + 6] << 8 |
                       bytes[pos + 7];
        tracks.push_back({pos + 8, pos + 8 + len});
        pos += 8 + len;
    }
    uint32_t bar = uint32_t(4 * info.division);
    bool haveMeter = false;
    for (const Track& t : tracks)
        WalkTrack(bytes, t.pos, t.end, [&](uint32_t, size_t a, size_t b, bool, uint8_t s) {
            if (!haveMeter && s == 0xFF && bytes[a + 1] == 0x58 && b - a >= 5 &&
                bytes[a + 2] == 4) {
                uint32_t num = bytes[a + 3], den = 1u << std::min<int>(bytes[a + 4], 6);
                // For 6/8 at division 480 this is 6 * 4 * 480 / 8 = 1440 ticks. The denominator is
                // stored as a power of two, here 3.
                if (num > 0) bar = num * 4 * uint32_t(info.division) / den;
                haveMeter = true;
            }
        });
    if (bar == 0) bar = 1;  // a meter shorter than a tick: nothing to round to
    // Rounds down to a whole bar: with bars of 1920 ticks, an end at 7685 becomes 7680.
    uint32_t endTick = info.endTick / bar * bar;
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + long(8 + hlen));
    for (const Track& t : tracks) {
        std::vector<uint8_t> body;
        uint32_t prev = 0;
        WalkTrack(bytes, t.pos, t.end, [&](uint32_t tick, size_t a, size_t b, bool eot, uint8_t) {
            // Each track's end event goes to the same tick, so shorter tracks are lengthened and
            // the longest is cut back. Any other event past that tick throws instead of being
            // moved.
            if (eot) tick = std::max(prev, endTick);
            if (tick > endTick) throw std::runtime_error("an event lies after the last bar line");
            PutVar(body, tick - prev);
            body.insert(body.end(), bytes.begin() + long(a), bytes.begin() + long(b));
            prev = tick;
        });
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        // Counted anew, since a changed delta time can take more or fewer bytes than before.
        uint32_t n = uint32_t(body.size());
        for (int i = 3; i >= 0; --i) out.push_back(uint8_t(n >> (8 * i)));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

}  // namespace sfx
