/*
 * Puts a file's new bytes into a temporary file beside it and renames that over the target, and
 * clears out temporary files left by writers that died. A write runs in a fixed order: create,
 * copy the mode, write two halves, sync, close, rename, sync the folder. The installed hook is
 * told of each stage, and the cleanup for a path finds leftovers by the same name prefix the
 * writer uses.
 */
#include "base/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/Paths.h"

namespace {

AtomicWriteHook g_hook = nullptr;

void Step(AtomicWriteStep step, const std::string& path) {
    if (g_hook) g_hook(step, path);
}

// The temporary file's name is ".<name>." and six characters that mkstemp chooses.
std::string TempPrefix(const std::string& path) {
    return "." + GetFileNamePart(path) + ".";
}

constexpr size_t kTempSuffixLength = 6;

bool IsTempSuffix(const std::string& s) {
    if (s.size() != kTempSuffixLength) return false;
    for (char c : s) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

// write may take fewer bytes than asked, so the loop advances by what was taken, and a call
// interrupted by a signal is retried. A size of 0 succeeds without writing.
bool WriteAll(int fd, const char* p, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void SetAtomicWriteHook(AtomicWriteHook hook) {
    g_hook = hook;
}

bool ReplaceFileAtomically(const std::string& path, const void* data, size_t size,
                           std::string* error) {
    auto fail = [&](const char* what, int err) {
        if (error) *error = path + ": " + what + ": " + std::strerror(err);
        return false;
    };
    const std::string dir = GetDirectoryPart(path);
    const std::string temp =
        (dir.empty() ? std::string() : AddTrailingBackslash(dir)) + TempPrefix(path) + "XXXXXX";
    std::vector<char> templ(temp.begin(), temp.end());
    templ.push_back('\0');
    const int fd = mkstemp(templ.data());
    if (fd < 0) return fail("一時ファイルを作成できません", errno);
    auto abandon = [&](const char* what) {
        // errno is saved first because close and unlink may overwrite it before the message is
        // built.
        const int err = errno;
        close(fd);
        unlink(templ.data());
        return fail(what, err);
    };
    Step(AtomicWriteStep::TempCreated, path);

    mode_t mode = 0644;
    struct stat st {};
    // mkstemp creates the file with mode 0600, so without this step the replacement would lose the
    // old file's permissions. A target that does not exist yet gets 0644.
    if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    if (fchmod(fd, mode) != 0) return abandon("属性を設定できません");

    const char* p = static_cast<const char*>(data);
    // For 5 bytes the halves are 2 and 3; for 1 byte the first half is empty.
    const size_t half = size / 2;
    if (!WriteAll(fd, p, half)) return abandon("書き込めません");
    Step(AtomicWriteStep::HalfWritten, path);
    if (!WriteAll(fd, p + half, size - half)) return abandon("書き込めません");
    Step(AtomicWriteStep::Written, path);
    // Syncing before the rename keeps the new name from reaching the disk ahead of the bytes it
    // stands for.
    if (fsync(fd) != 0) return abandon("書き込めません");
    Step(AtomicWriteStep::Synced, path);
    if (close(fd) != 0) {
        const int err = errno;
        unlink(templ.data());
        return fail("書き込めません", err);
    }
    if (rename(templ.data(), path.c_str()) != 0) {
        const int err = errno;
        unlink(templ.data());
        return fail("置き換えられません", err);
    }
    Step(AtomicWriteStep::Renamed, path);
    // The rename itself reaches the disk once the folder is synced.
    const int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    // The new file is already in place, so a folder that cannot be opened or synced does not turn
    // the result into a failure.
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    Step(AtomicWriteStep::FolderSynced, path);
    return true;
}

bool IsStaleTempFile(const std::string& path) {
    struct stat st {};
    // Only files: a folder of that name is someone else's.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // An age of exactly the limit counts as stale; a modification time in the future gives a
    // negative age and does not.
    return time(nullptr) - st.st_mtime >= kStaleTempFileSeconds;
}

int RemoveStaleTempFiles(const std::string& path) {
    return RemoveStaleTempFilesNamed(GetDirectoryPart(path), TempPrefix(path));
}

int RemoveStaleTempFilesNamed(const std::string& dir, const std::string& prefix) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return 0;
    // Names are gathered first and deleted after closedir, so this loop does not alter the folder
    // it is reading.
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (name.size() == prefix.size() + kTempSuffixLength &&
            name.compare(0, prefix.size(), prefix) == 0 && IsTempSuffix(name.substr(prefix.size())))
            stale.push_back(name);
    }
    closedir(d);
    int removed = 0;
    for (const std::string& name : stale) {
        const std::string full = (dir.empty() ? std::string() : AddTrailingBackslash(dir)) + name;
        if (IsStaleTempFile(full) && unlink(full.c_str()) == 0) ++removed;
    }
    return removed;
}
