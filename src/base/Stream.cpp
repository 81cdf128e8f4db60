/*
 * Implements the stream operations over a stdio file and over a memory buffer. Reading, writing or
 * seeking a CFile that is not open throws, and system errors go through Fail, which joins the
 * stored path to the error number. CMemFile uses one position for reads and writes; its owned
 * bytes grow when a write passes their end, whereas a view refuses writes.
 */
#include "base/Stream.h"

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/Exceptions.h"
#include "base/Translate.h"

CFile::~CFile() {
    // A destructor must not throw, so an error while the last buffered bytes go out is not
    // reported here; an earlier Flush does report it.
    if (m_fp) std::fclose(m_fp);
}

bool CFile::TryOpen(const std::string& path, unsigned flags, int* errnoOut) {
    // The previous file is closed before the attempt, so it is gone even if the new one fails to
    // open.
    Close();
    const char* mode = "rb";
    if (flags & modeCreate) {
        mode = (flags & modeReadWrite) ? "w+b" : "wb";
    } else if (flags & modeReadWrite) {
        mode = "r+b";
    } else if (flags & modeWrite) {
        // "r+b" needs an existing file and keeps its contents; "wb" would truncate it, which is
        // left to modeCreate.
        mode = "r+b";
    }
    errno = 0;
    FILE* fp = std::fopen(path.c_str(), mode);
    if (fp) {
        // fopen happily opens a directory for reading; a directory is not a file here.
        struct stat st {};
        if (fstat(fileno(fp), &st) == 0 && S_ISDIR(st.st_mode)) {
            std::fclose(fp);
            fp = nullptr;
            // Set after fclose, which may itself change errno.
            errno = EISDIR;
        }
    }
    if (!fp) {
        if (errnoOut) *errnoOut = errno;
        return false;
    }
    m_fp = fp;
    m_strPath = path;
    return true;
}

void CFile::Open(const std::string& path, unsigned flags) {
    int err = 0;
    if (!TryOpen(path, flags, &err)) throw CFileException(path, err, Tr("cannot be opened"));
}

void CFile::Close() {
    if (m_fp) {
        std::fclose(m_fp);
        m_fp = nullptr;
    }
}

void CFile::Fail(const std::string& action, int err) const {
    throw CFileException(m_strPath, err, action);
}

size_t CFile::Read(void* buffer, size_t n) {
    if (!m_fp) Fail(Tr("cannot be read"), EBADF);
    size_t got = std::fread(buffer, 1, n, m_fp);
    // A short count alone just means the end of the file; ferror tells a real fault from it.
    if (got < n && std::ferror(m_fp)) Fail(Tr("cannot be read"), errno);
    return got;
}

void CFile::Write(const void* buffer, size_t n) {
    if (!m_fp) Fail(Tr("cannot be written"), EBADF);
    if (n && std::fwrite(buffer, 1, n, m_fp) != n) Fail(Tr("cannot be written"), errno);
}

uint64_t CFile::Seek(int64_t offset, SeekFrom from) {
    if (!m_fp) Fail(Tr("cannot be read"), EBADF);
    int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    if (fseeko(m_fp, offset, whence) != 0) Fail(Tr("cannot be read"), errno);
    return GetPosition();
}

uint64_t CFile::GetLength() const {
    if (!m_fp) return 0;
    struct stat st {};
    // fstat sees only what has reached the system, so bytes still in the stdio buffer must be
    // pushed out first to be counted.
    std::fflush(m_fp);
    if (fstat(fileno(m_fp), &st) != 0) return 0;
    return static_cast<uint64_t>(st.st_size);
}

uint64_t CFile::GetPosition() const {
    if (!m_fp) return 0;
    off_t pos = ftello(m_fp);
    return pos < 0 ? 0 : static_cast<uint64_t>(pos);
}

void CFile::Flush() {
    if (m_fp && std::fflush(m_fp) != 0) Fail(Tr("cannot be written"), errno);
}

std::vector<uint8_t> CFile::ReadAll(const std::string& path) {
    CFile f(path, modeRead);
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        size_t got = f.Read(chunk, sizeof chunk);
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A file of exactly 65536 bytes takes a second read, which returns 0 and ends the loop.
        if (got < sizeof chunk) break;
    }
    return bytes;
}

size_t CMemFile::Read(void* buffer, size_t n) {
    size_t size = Size();
    // Seek may leave the position beyond the end, where size - m_pos would wrap around.
    if (m_pos >= size) return 0;
    size_t got = std::min<uint64_t>(n, size - m_pos);
    if (got) std::memcpy(buffer, Data() + m_pos, got);
    m_pos += got;
    return got;
}

void CMemFile::Write(const void* buffer, size_t n) {
    if (m_isView) throw CArchiveException(CArchiveException::readOnly);
    if (!n) return;
    // A write after a seek past the end fills the gap with zeros: with 4 bytes and position 10,
    // writing 2 gives 12 bytes, of which 4 to 9 are zero.
    if (m_pos + n > m_owned.size()) m_owned.resize(m_pos + n);
    std::memcpy(m_owned.data() + m_pos, buffer, n);
    m_pos += n;
}

uint64_t CMemFile::Seek(int64_t offset, SeekFrom from) {
    int64_t base = from == begin     ? 0
                   : from == current ? static_cast<int64_t>(m_pos)
                                     : static_cast<int64_t>(Size());
    int64_t pos = base + offset;
    // Only positions before the start are refused: -6 from the end of 4 bytes gives -2 and throws,
    // while +6 is accepted.
    if (pos < 0) throw CFileException({}, EINVAL, Tr("cannot be repositioned"));
    m_pos = static_cast<uint64_t>(pos);
    return m_pos;
}
