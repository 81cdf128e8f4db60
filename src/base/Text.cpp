/*
 * Converts text between CP932, UTF-8 and UTF-16, and folds ASCII case. Both CP932 directions walk
 * the input one character at a time, copying ASCII directly and passing the rest to one iconv
 * converter per direction, shared by the whole process. Bytes that do not decode travel as
 * private-use code points, which the encoder turns back into bytes before iconv is asked.
 */
#include "base/Text.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace {

// One converter per direction, opened once; iconv descriptors are not thread-safe, hence the lock.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
    }
    // Converts one whole unit; false when it does not convert.
    bool Convert(const char* in, size_t inLen, std::string& out) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) return false;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returns the descriptor to its initial state, so that nothing left by an earlier failed
        // call affects this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char buf[16];
        char* src = const_cast<char*>(in);
        size_t srcLeft = inLen;
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
        // A positive result counts characters that iconv replaced by something not reversible;
        // these are refused too. out is untouched on failure, so the caller can append its own
        // substitute.
        if (r == static_cast<size_t>(-1) || srcLeft != 0 || r != 0) return false;
        out.append(buf, dst - buf);
        return true;
    }

private:
    iconv_t m_cd;
    std::mutex m_mutex;
};

Converter& Decoder() {
    // Opened on first use; the language makes this initialization happen once even with several
    // threads.
    static Converter c("UTF-8", "CP932");
    return c;
}
Converter& Encoder() {
    static Converter c("CP932", "UTF-8");
    return c;
}

bool IsLeadByte(uint8_t b) {
    // The gap from 0xA0 to 0xDF matters: 0xA1 to 0xDF are half-width katakana, single bytes that
    // must not swallow the next one.
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

constexpr char32_t kRawByteBase = 0xF700;

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // U+3042 splits into 3, 1 and 2, giving E3 81 82.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// i must be less than text.size(), as the first byte is read unchecked.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    // The leading bits give the length: 110 means 2, 1110 means 3, 11110 means 4. A continuation
    // byte or anything from 0xF8 up gets 0 and is malformed.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > text.size()) {
        ++i;
        return 0xFFFD;
    }
    if (len == 1) {
        ++i;
        return b;
    }
    // Strips the length marker: for len 3 the mask is 0x0F, leaving the four payload bits.
    char32_t cp = b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        uint8_t c = static_cast<uint8_t>(text[i + k]);
        if ((c & 0xC0) != 0x80) {
            // Advancing by one lets the next call look at the offending byte afresh, so E3 41 42
            // yields U+FFFD, then "A" and "B".
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    // The smallest code point that needs each length; anything lower is an overlong form, such as
    // C0 80 for zero.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return cp;
}

std::string Cp932ToUtf8(std::string_view in) {
    std::string out;
    out.reserve(in.size() * 3 / 2);
    size_t i = 0;
    while (i < in.size()) {
        uint8_t b = static_cast<uint8_t>(in[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // A lead byte at the very end has no partner and is tried alone.
        size_t len = (IsLeadByte(b) && i + 1 < in.size()) ? 2 : 1;
        if (Decoder().Convert(in.data() + i, len, out)) {
            i += len;
        } else {
            AppendUtf8(out, kRawByteBase + b);
            // Only the failed byte is consumed, even if a pair was tried: 81 20 becomes U+F781
            // followed by an ordinary space.
            ++i;
        }
    }
    return out;
}

std::string Utf8ToCp932(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        size_t start = i;
        char32_t cp = NextCodePoint(in, i);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp >= kRawByteBase + 0x80 && cp <= kRawByteBase + 0xFF) {
            // The reverse of the fallback in Cp932ToUtf8: U+F781 becomes byte 0x81.
            out += static_cast<char>(cp - kRawByteBase);
        } else if (cp == 0xFFFD && (i - start) == 1) {
            // A genuine U+FFFD occupies three bytes, so an advance of one identifies a decoding
            // failure.
            out += '?';  // malformed UTF-8
        } else if (!Encoder().Convert(in.data() + start, i - start, out)) {
            out += '?';
        }
    }
    return out;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
            // extra increment skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Lowering never changes the length, so texts of different sizes are told apart without making
    // copies.
    return a.size() == b.size() && ToLowerAscii(a) == ToLowerAscii(b);
}
