#include "base/Archive.h"

#include "base/Text.h"

CArchive::CArchive(CByteStream& stream, Mode mode, size_t bufferSize)
    : m_stream(stream), m_mode(mode) {
    if (mode == store) m_out.reserve(bufferSize);
}

CArchive::~CArchive() {
    // Unwritten bytes are flushed by an explicit Flush(); a destructor must not throw.
    if (m_mode == store && !m_out.empty()) {
        try {
            Flush();
        } catch (...) {
        }
    }
}

void CArchive::ThrowArchive(CArchiveException::Cause cause) const {
    throw CArchiveException(cause, m_stream.GetFilePath());
}

size_t CArchive::Read(void* buffer, size_t n) {
    if (m_mode != load) ThrowArchive(CArchiveException::writeOnly);
    return m_stream.Read(buffer, n);
}

void CArchive::ReadExact(void* buffer, size_t n) {
    if (Read(buffer, n) != n) ThrowArchive(CArchiveException::endOfFile);
}

void CArchive::Write(const void* buffer, size_t n) {
    if (m_mode != store) ThrowArchive(CArchiveException::readOnly);
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    m_out.insert(m_out.end(), p, p + n);
    if (m_out.size() >= 65536) Flush();
}

void CArchive::Flush() {
    if (m_mode != store || m_out.empty()) return;
    std::vector<uint8_t> pending;
    pending.swap(m_out);
    m_stream.Write(pending.data(), pending.size());
    m_stream.Flush();
}

uint8_t CArchive::ReadU8() {
    uint8_t b;
    ReadExact(&b, 1);
    return b;
}

uint16_t CArchive::ReadU16() {
    uint8_t b[2];
    ReadExact(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t CArchive::ReadU32() {
    uint8_t b[4];
    ReadExact(b, 4);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void CArchive::WriteU16(uint16_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Write(b, 2);
}

void CArchive::WriteU32(uint32_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    Write(b, 4);
}

// The length prefix: one byte below 0xFF, else 0xFF and 16 bits below 0xFFFE, else
// 0xFF 0xFFFF and 32 bits. 0xFF 0xFFFE introduces the UTF-16 form (handled by the caller).
uint32_t CArchive::ReadLength() {
    uint8_t b = ReadU8();
    if (b < 0xFF) return b;
    uint16_t w = ReadU16();
    if (w < 0xFFFE) return w;
    if (w == 0xFFFE) return 0xFFFFFFFFu;  // marker, never a real length here
    return ReadU32();
}

std::string CArchive::ReadStringBytes() {
    uint32_t n = ReadLength();
    if (n == 0xFFFFFFFFu) {
        // UTF-16 text: a second prefix counts 2-byte characters.
        uint32_t chars = ReadLength();
        if (chars == 0xFFFFFFFFu) ThrowArchive(CArchiveException::badIndex);
        std::u16string wide;
        // Grow as the data arrives, so a huge length in a short file fails at its end.
        for (uint32_t i = 0; i < chars; ++i) wide += static_cast<char16_t>(ReadU16());
        return Utf8ToCp932(Utf16ToUtf8(wide));
    }
    std::string bytes;
    char chunk[4096];
    while (n > 0) {
        size_t take = n < sizeof chunk ? n : sizeof chunk;
        ReadExact(chunk, take);
        bytes.append(chunk, take);
        n -= static_cast<uint32_t>(take);
    }
    return bytes;
}

void CArchive::WriteStringBytes(const std::string& bytes) {
    size_t n = bytes.size();
    if (n < 0xFF) {
        WriteU8(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteU8(0xFF);
        WriteU16(static_cast<uint16_t>(n));
    } else {
        WriteU8(0xFF);
        WriteU16(0xFFFF);
        WriteU32(static_cast<uint32_t>(n));
    }
    Write(bytes.data(), n);
}

std::string CArchive::ReadString() { return Cp932ToUtf8(ReadStringBytes()); }

void CArchive::WriteString(const std::string& utf8) { WriteStringBytes(Utf8ToCp932(utf8)); }
