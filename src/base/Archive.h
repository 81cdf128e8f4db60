#pragma once
// Reader and writer of binary documents over a byte stream: little-endian integers and the
// archive string (a length prefix, then CP932 bytes). Text is UTF-8 in memory.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/Stream.h"

class CArchive {
public:
    enum Mode { load = 1, store = 0 };

    // bufferSize is kept for callers that name it; reads go straight to the stream's buffer.
    CArchive(CByteStream& stream, Mode mode, size_t bufferSize = 4096);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return m_mode == load; }
    bool IsStoring() const { return m_mode == store; }
    CByteStream& GetFile() { return m_stream; }

    // Reads exactly n bytes or raises the end-of-file archive exception.
    void ReadExact(void* buffer, size_t n);
    // Reads up to n bytes; returns the count.
    size_t Read(void* buffer, size_t n);
    void Write(const void* buffer, size_t n);
    void Flush();

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    void WriteU8(uint8_t v) { Write(&v, 1); }
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }

    // The archive string as raw bytes (the UTF-16 form is converted to CP932 bytes).
    std::string ReadStringBytes();
    void WriteStringBytes(const std::string& bytes);
    // The archive string as UTF-8 text (converted from and to CP932).
    std::string ReadString();
    void WriteString(const std::string& utf8);

    // Raises the archive exception with the stream's name.
    [[noreturn]] void ThrowArchive(CArchiveException::Cause cause) const;

private:
    uint32_t ReadLength();
    CByteStream& m_stream;
    Mode m_mode;
    std::vector<uint8_t> m_out;  // write buffer
};
