#pragma once
// Byte streams: a file on disk (CFile) and bytes in memory (CMemFile), behind one interface.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CByteStream {
public:
    enum SeekFrom { begin = 0, current = 1, end = 2 };

    virtual ~CByteStream() = default;
    // Reads up to n bytes; returns how many were read (fewer only at the end).
    virtual size_t Read(void* buffer, size_t n) = 0;
    virtual void Write(const void* buffer, size_t n) = 0;
    // Returns the new position.
    virtual uint64_t Seek(int64_t offset, SeekFrom from) = 0;
    virtual uint64_t GetLength() const = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual void Flush() {}
    // A name for messages (the path of a file); may be empty.
    virtual std::string GetFilePath() const { return {}; }
};

// A file on disk. Every fault raises CFileException with the path and the system's reason.
class CFile : public CByteStream {
public:
    enum OpenFlags {
        modeRead = 0x0,
        modeWrite = 0x1,
        modeReadWrite = 0x2,
        modeCreate = 0x1000,  // create, or truncate an existing file
    };

    CFile() = default;
    CFile(const std::string& path, unsigned flags) { Open(path, flags); }
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    void Open(const std::string& path, unsigned flags);
    // Open without throwing; returns false and leaves the file closed on failure.
    bool TryOpen(const std::string& path, unsigned flags, int* errnoOut = nullptr);
    void Close();
    bool IsOpen() const { return m_fp != nullptr; }

    size_t Read(void* buffer, size_t n) override;
    void Write(const void* buffer, size_t n) override;
    uint64_t Seek(int64_t offset, SeekFrom from) override;
    uint64_t GetLength() const override;
    uint64_t GetPosition() const override;
    void Flush() override;
    std::string GetFilePath() const override { return m_strPath; }

    // The whole file as bytes; raises CFileException on failure.
    static std::vector<uint8_t> ReadAll(const std::string& path);

private:
    [[noreturn]] void Fail(const std::string& action, int err) const;
    FILE* m_fp = nullptr;
    std::string m_strPath;
};

// Bytes in memory: either owned and growable, or a read-only view of someone else's bytes.
class CMemFile : public CByteStream {
public:
    CMemFile() = default;
    explicit CMemFile(std::vector<uint8_t> bytes) : m_owned(std::move(bytes)) {}
    // A read-only view; the bytes must outlive the stream.
    CMemFile(const uint8_t* data, size_t size) : m_view(data), m_viewSize(size), m_isView(true) {}

    size_t Read(void* buffer, size_t n) override;
    void Write(const void* buffer, size_t n) override;
    uint64_t Seek(int64_t offset, SeekFrom from) override;
    uint64_t GetLength() const override { return Size(); }
    uint64_t GetPosition() const override { return m_pos; }

    const uint8_t* Data() const { return m_isView ? m_view : m_owned.data(); }
    size_t Size() const { return m_isView ? m_viewSize : m_owned.size(); }
    // The owned bytes (empty for a view).
    const std::vector<uint8_t>& Bytes() const { return m_owned; }
    std::vector<uint8_t> Detach() {
        m_pos = 0;
        return std::move(m_owned);
    }

private:
    std::vector<uint8_t> m_owned;
    const uint8_t* m_view = nullptr;
    size_t m_viewSize = 0;
    bool m_isView = false;
    uint64_t m_pos = 0;
};
