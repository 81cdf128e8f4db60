#include "audio/MidiFile.h"

#include <algorithm>
#include <cstring>

namespace {

// The player counts ticks in a signed 32-bit int; keep well inside it. At most what one delta
// time can say, too: dropping the events between two that are kept adds their deltas up, and
// the sum must still fit the four bytes a delta time may have.
constexpr uint64_t kMaxTicks = (1u << 28) - 1;
constexpr uint32_t kDefaultTempo = 500000;  // microseconds per quarter note

struct Event {
    uint64_t tick;
    size_t at;  // the event's bytes in the pool
    size_t length;
    uint32_t tempo;  // non-zero for a tempo change
};

// Every event's bytes, one after the other: one buffer instead of one per event.
struct Events {
    std::vector<Event> list;
    std::vector<uint8_t> pool;

    void Add(uint64_t tick, size_t at, uint32_t tempo = 0) {
        list.push_back({tick, at, pool.size() - at, tempo});
    }
};

void PutVarLen(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t var[5];
    int n = 0;
    do {
        var[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (n--) out.push_back(static_cast<uint8_t>(var[n] | (n ? 0x80 : 0)));
}

class Reader {
public:
    Reader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    bool AtEnd() const { return m_pos >= m_n; }
    size_t Left() const { return m_n - m_pos; }
    bool Byte(uint8_t* b) {
        if (AtEnd()) return false;
        *b = m_p[m_pos++];
        return true;
    }
    bool Peek(uint8_t* b) const {
        if (AtEnd()) return false;
        *b = m_p[m_pos];
        return true;
    }
    bool BigEndian(int bytes, uint32_t* v) {
        if (Left() < static_cast<size_t>(bytes)) return false;
        *v = 0;
        for (int i = 0; i < bytes; ++i) *v = *v << 8 | m_p[m_pos++];
        return true;
    }
    // A variable-length quantity: at most four bytes of seven bits.
    bool VarLen(uint32_t* v) {
        *v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!Byte(&b)) return false;
            *v = *v << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool Bytes(size_t n, const uint8_t** out) {
        if (Left() < n) return false;
        *out = m_p + m_pos;
        m_pos += n;
        return true;
    }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_pos = 0;
};

// Reads one track's events; false for anything malformed.
bool ReadTrack(Reader& r, Events* events, uint64_t* endTick) {
    std::vector<uint8_t>& pool = events->pool;
    uint64_t tick = 0;
    uint8_t running = 0;
    while (!r.AtEnd()) {
        uint32_t delta;
        if (!r.VarLen(&delta)) return false;
        tick += delta;
        if (tick > kMaxTicks) return false;
        uint8_t status;
        if (!r.Peek(&status)) return false;
        if (status & 0x80) {
            r.Byte(&status);
        } else {
            if (!running) return false;
            status = running;
        }
        if (status < 0xF0) {
            running = status;
            int length = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            size_t at = pool.size();
            pool.push_back(status);
            for (int i = 0; i < length; ++i) {
                uint8_t d;
                if (!r.Byte(&d) || (d & 0x80)) return false;
                pool.push_back(d);
            }
            events->Add(tick, at);
            continue;
        }
        // System-exclusive and meta events cancel running status.
        running = 0;
        if (status == 0xF0 || status == 0xF7) {
            uint32_t length;
            const uint8_t* body;
            if (!r.VarLen(&length) || !r.Bytes(length, &body)) return false;
            // Escapes (F7) carry no whole message; an empty message says nothing.
            bool empty = length == 0 || (length == 1 && body[0] == 0xF7);
            if (status == 0xF0 && !empty) {
                size_t at = pool.size();
                pool.push_back(0xF0);
                PutVarLen(pool, length);
                pool.insert(pool.end(), body, body + length);
                events->Add(tick, at);
            }
            continue;
        }
        if (status == 0xFF) {
            uint8_t type;
            uint32_t length;
            const uint8_t* body;
            if (!r.Byte(&type) || !r.VarLen(&length) || !r.Bytes(length, &body)) return false;
            if (type == 0x2F) break;  // end of track
            if (type == 0x51 && length == 3) {
                uint32_t tempo = static_cast<uint32_t>(body[0]) << 16 | body[1] << 8 | body[2];
                if (tempo != 0) {
                    size_t at = pool.size();
                    pool.insert(pool.end(), {0xFF, 0x51, 0x03, body[0], body[1], body[2]});
                    events->Add(tick, at, tempo);
                }
            }
            continue;
        }
        return false;  // real-time and common messages have no place in a file
    }
    *endTick = tick;
    return true;
}

void PutBE(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::optional<std::vector<uint8_t>> NormalizeMidiFile(const uint8_t* data, size_t size) {
    Reader r(data, size);
    const uint8_t* tag;
    uint32_t headerLength, format, declaredTracks, division;
    if (!r.Bytes(4, &tag) || std::memcmp(tag, "MThd", 4) != 0) return std::nullopt;
    if (!r.BigEndian(4, &headerLength) || headerLength < 6) return std::nullopt;
    if (!r.BigEndian(2, &format) || !r.BigEndian(2, &declaredTracks) || !r.BigEndian(2, &division))
        return std::nullopt;
    const uint8_t* skip;
    if (!r.Bytes(headerLength - 6, &skip)) return std::nullopt;
    // Time in SMPTE frames is not something the player follows.
    if (division == 0 || (division & 0x8000)) return std::nullopt;

    Events events;
    events.pool.reserve(size + size / 2);
    uint64_t endTick = 0;
    uint32_t tracks = 0;
    while (tracks < declaredTracks && r.Left() >= 8) {
        uint32_t length = 0;
        if (!r.Bytes(4, &tag) || !r.BigEndian(4, &length)) return std::nullopt;
        const uint8_t* body;
        if (!r.Bytes(length, &body)) return std::nullopt;
        // Chunks of other kinds are skipped, as the format asks.
        if (std::memcmp(tag, "MTrk", 4) != 0) continue;
        Reader track(body, length);
        uint64_t trackEnd = 0;
        if (!ReadTrack(track, &events, &trackEnd)) return std::nullopt;
        endTick = std::max(endTick, trackEnd);
        ++tracks;
    }
    if (tracks == 0) return std::nullopt;

    std::vector<Event>& list = events.list;
    // Tracks were read in order and each track's events in time order: sorting stably by time
    // leaves equal times in track order, then in file order.
    std::stable_sort(list.begin(), list.end(),
                     [](const Event& a, const Event& b) { return a.tick < b.tick; });

    double seconds = 0;
    uint64_t last = 0;
    uint32_t tempo = kDefaultTempo;
    for (const Event& e : list) {
        seconds += static_cast<double>(e.tick - last) * tempo / division / 1e6;
        last = e.tick;
        if (e.tempo) tempo = e.tempo;
    }
    seconds += static_cast<double>(endTick - last) * tempo / division / 1e6;
    if (seconds < kMinLoopSeconds) return std::nullopt;

    std::vector<uint8_t> body;
    body.reserve(events.pool.size() + 4 * list.size() + 8);
    uint64_t now = 0;
    for (const Event& e : list) {
        PutVarLen(body, static_cast<uint32_t>(e.tick - now));
        now = e.tick;
        body.insert(body.end(), events.pool.begin() + e.at, events.pool.begin() + e.at + e.length);
    }
    PutVarLen(body, static_cast<uint32_t>(endTick - now));
    body.insert(body.end(), {0xFF, 0x2F, 0x00});

    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1};
    PutBE(out, division, 2);
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    PutBE(out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
