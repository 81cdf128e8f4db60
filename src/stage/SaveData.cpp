/*
 * Keeps two numbers, furthest and current, as one enciphered value in a text profile, under a key
 * made from the CRC-32 of the bytes given to Attach. Write packs that CRC-32 and both numbers into
 * 12 bytes, which Encipher turns into 24 hex digits; Read goes the other way and accepts the
 * record if its first word is the same CRC-32. Attach has to come first, as Read and Write return
 * false while the path is empty.
 */
#include "stage/SaveData.h"

#include <array>

#include "base/Crc32.h"
#include "base/Paths.h"
#include "stage/Profile.h"

namespace savecipher {
namespace {

// Format constants of the save files. Every record ever written depends on them: they must
// never change.
constexpr uint32_t kRadix[3] = {3, 11, 253};
constexpr uint32_t kStep[3] = {0x9E3779B9u, 0x7F4A7C15u, 0x6A09E667u};
// Whitening before stage 1 (W0) and before stages 2..6 (W2..W6).
constexpr uint32_t kWhiten0 = 0xC261B0EAu;
// Indexed by stage number; entries 0 and 1 just fill the places before stage 2.
constexpr uint32_t kWhiten[7] = {0,           0,           0x23EA3BEAu, 0xA70A977Cu,
                                 0x0295A736u, 0x9BD894FEu, 0x7ECEF296u};
// Digit permutations: digit i of the result is digit kPerm[s][i] of the input (digit 0 the
// least significant). Stages 1 and 4 use radix 3 (20 digits), 2 and 5 radix 11 (9 digits),
// 3 and 6 radix 253 (4 digits).
constexpr int kMaxDigits = 20;
// Rows shorter than 20 are filled up with zeros, which are not read, as the radix's digit count
// bounds the loops.
constexpr int kPerm[6][kMaxDigits] = {
    {19, 7, 12, 0, 5, 10, 4, 3, 6, 8, 9, 14, 2, 1, 17, 18, 15, 16, 13, 11},
    {3, 0, 5, 7, 2, 8, 1, 6, 4},
    {2, 0, 3, 1},
    {15, 10, 14, 1, 18, 3, 9, 4, 2, 16, 11, 0, 17, 8, 6, 7, 19, 13, 5, 12},
    {4, 0, 6, 8, 3, 2, 7, 1, 5},
    {2, 3, 1, 0},
};

struct StageShape {
    int radix;  // index into kRadix and kStep
    int rounds;
    bool subtractFirst;  // offset subtracted before the permutation and added after
};
constexpr StageShape kStages[6] = {
    {0, 2, true}, {1, 6, false}, {2, 4, false}, {0, 2, true}, {1, 6, false}, {2, 4, false},
};

// The number of radix-r digits whose values all fit in 32 bits, and r to that power.
constexpr int DigitCount(uint32_t r) {
    int m = 0;
    // 3^20 = 3486784401 is within 2^32 and 3^21 is not, so radix 3 gives 20. p needs 64 bits to
    // pass the limit without wrapping.
    for (uint64_t p = r; p <= 0x100000000ull; p *= r) ++m;
    return m;
}
constexpr uint64_t Power(uint32_t r, int m) {
    uint64_t p = 1;
    for (int i = 0; i < m; ++i) p *= r;
    return p;
}

constexpr bool IsPermutation(const int* perm, int m) {
    bool seen[kMaxDigits] = {};
    for (int i = 0; i < m; ++i) {
        if (perm[i] < 0 || perm[i] >= m || seen[perm[i]]) return false;
        seen[perm[i]] = true;
    }
    return true;
}
// Checked while compiling: a repeated or missing digit would make a stage impossible to undo.
static_assert(DigitCount(3) == 20 && DigitCount(11) == 9 && DigitCount(253) == 4);
static_assert(IsPermutation(kPerm[0], 20) && IsPermutation(kPerm[3], 20));
static_assert(IsPermutation(kPerm[1], 9) && IsPermutation(kPerm[4], 9));
static_assert(IsPermutation(kPerm[2], 4) && IsPermutation(kPerm[5], 4));

uint32_t Permute(uint32_t x, uint32_t r, const int* perm, bool inverse) {
    const int m = DigitCount(r);
    // The digits do not cover all 32-bit values: from r^m up, 3486784401 for radix 3, a value
    // passes unchanged. Those below map among themselves, so the step stays one to one.
    if (x >= Power(r, m)) return x;
    uint32_t in[kMaxDigits], out[kMaxDigits];
    for (int i = 0; i < m; ++i) {
        in[i] = x % r;
        x /= r;
    }
    for (int i = 0; i < m; ++i) {
        if (inverse)
            out[perm[i]] = in[i];
        else
            out[i] = in[perm[i]];
    }
    uint64_t y = 0;
    for (int i = m - 1; i >= 0; --i) y = y * r + out[i];
    return static_cast<uint32_t>(y);
}

uint32_t LoadWord(const uint8_t* b) {
    // The cast keeps the top byte's shift unsigned, so a byte of 0x80 or more does not land in an
    // int's sign bit.
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
void StoreWord(uint32_t w, uint8_t* b) {
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(w >> (8 * i));
}

}  // namespace

uint32_t RunStage(int s, uint32_t x) {
    const StageShape& st = kStages[s - 1];
    const uint32_t r = kRadix[st.radix], d = kStep[st.radix];
    for (int k = 0; k < st.rounds; ++k) {
        // Wraps modulo 2^32, and is 0 in round 0, which is thus the bare permutation.
        uint32_t offset = static_cast<uint32_t>(k) * d;
        x = st.subtractFirst ? x - offset : x + offset;
        x = Permute(x, r, kPerm[s - 1], false);
        x = st.subtractFirst ? x + offset : x - offset;
    }
    return x;
}

// A round is P(x - offset) + offset, or the same with the signs swapped. Its inverse keeps both
// offset steps and inverts P, and the rounds run backwards.
uint32_t RunStageInverse(int s, uint32_t x) {
    const StageShape& st = kStages[s - 1];
    const uint32_t r = kRadix[st.radix], d = kStep[st.radix];
    for (int k = st.rounds - 1; k >= 0; --k) {
        uint32_t offset = static_cast<uint32_t>(k) * d;
        x = st.subtractFirst ? x - offset : x + offset;
        x = Permute(x, r, kPerm[s - 1], true);
        x = st.subtractFirst ? x + offset : x - offset;
    }
    return x;
}

std::string Encipher(const uint8_t* bytes, size_t n) {
    std::string text;
    uint32_t chain = 0;
    for (size_t pos = 0; pos < n; pos += 4) {
        uint8_t b[4] = {};
        // A last group of fewer than 4 bytes is filled up with zeros; the text does not record the
        // length.
        for (size_t i = 0; i < 4 && pos + i < n; ++i) b[i] = bytes[pos + i];
        uint32_t x = LoadWord(b) ^ chain ^ kWhiten0;
        x = RunStage(1, x);
        for (int s = 2; s <= 6; ++s) x = RunStage(s, x ^ kWhiten[s]);
        StoreWord(x, b);
        text += HexEncode(b, 4);
        // The next word is mixed with this enciphered one, so a change in one word carries on into
        // the next.
        chain = x;
    }
    return text;
}

bool Decipher(const std::string& text, uint8_t* out, size_t capacity) {
    if (text.size() % 8 != 0) return false;
    uint32_t chain = 0;
    size_t written = 0;
    for (size_t pos = 0; pos < text.size(); pos += 8) {
        uint8_t b[4];
        if (HexDecode(text.substr(pos, 8), b, 4) != 4) return false;
        uint32_t y = LoadWord(b);
        uint32_t x = y;
        for (int s = 6; s >= 2; --s) x = RunStageInverse(s, x) ^ kWhiten[s];
        x = RunStageInverse(1, x);
        StoreWord(x ^ kWhiten0 ^ chain, b);
        for (int i = 0; i < 4 && written < capacity; ++i) out[written++] = b[i];
        // The chain is the enciphered word, kept in y because b now holds the plain bytes.
        chain = y;
    }
    return true;
}

}  // namespace savecipher

void CSaveData::Attach(const std::string& path, const uint8_t* bytes, size_t length) {
    m_strPath = path;
    m_crc = Crc32(bytes, length);
}

std::string CSaveData::GetKey() const {
    uint8_t b[4];
    // Low byte first: a CRC-32 of 0xA1CE5A26 gives the bytes 26 5A CE A1.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(m_crc >> (8 * i));
    return HexEncode(b, 4);
}

bool CSaveData::Write(int furthest, int current) {
    if (m_strPath.empty()) return false;
    uint8_t record[12];
    const uint32_t words[3] = {m_crc, static_cast<uint32_t>(furthest),
                               static_cast<uint32_t>(current)};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 4; ++k) record[4 * i + k] = static_cast<uint8_t>(words[i] >> (8 * k));
    return WriteProfileString(m_strPath, kSection, GetKey(), savecipher::Encipher(record, 12));
}

bool CSaveData::Read(int& furthest, int& current) const {
    if (m_strPath.empty() || !IsExistingFile(m_strPath)) return false;
    std::optional<std::string> value = ReadProfileString(m_strPath, kSection, GetKey());
    // A record is exactly 24 digits: three enciphered words.
    if (!value || value->size() != 24) return false;
    uint8_t record[12];
    if (!savecipher::Decipher(*value, record, sizeof record)) return false;
    auto word = [&](int i) {
        const uint8_t* b = record + 4 * i;
        return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    };
    // The outputs are set after this last test, so a false return leaves the caller's values as
    // they were.
    if (word(0) != m_crc) return false;
    furthest = static_cast<int>(word(1));
    current = static_cast<int>(word(2));
    return true;
}
