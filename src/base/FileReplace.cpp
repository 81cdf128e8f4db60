/*
 * Replaces a file by writing a hidden temporary file beside it, syncing it and renaming it over
 * the target, and sweeps away such files when their writer died. One process-wide hook is asked at
 * each point of a replacement and can make it fail with an errno value, which then takes the same
 * clean-up path as a real fault. Both sweeps share one directory walk and differ in the test
 * applied to the name.
 */
#include "base/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "base/Paths.h"
#include "base/Translate.h"

namespace {

// The function-local static is built on first use, so a hook can be set even while other static
// objects are still being initialised.
ReplaceHook& Hook() {
    static ReplaceHook hook;
    return hook;
}

// 0, or the errno the hook wants the step to fail with.
int AtStep(ReplaceStep step, const std::string& path) {
    const ReplaceHook& hook = Hook();
    return hook ? hook(step, path) : 0;
}

// Loops because write may take only part of the bytes; EINTR means a signal came first, so the
// same bytes are tried again.
bool WriteAll(int fd, const char* p, size_t left) {
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Whether name is "." + something ending with suffix + "." + six letters or digits, as
// mkstemp fills in the temporary names.
bool IsReplacementName(std::string_view name, std::string_view suffix) {
    constexpr size_t kTail = 7;  // "." and the six characters
    // The length test keeps the positions below in range. With suffix ".dat", the name
    // ".stage.dat.Ab3xY9" splits into the tail ".Ab3xY9" and the base "stage.dat", and matches.
    if (name.size() < 1 + suffix.size() + kTail || name.front() != '.') return false;
    std::string_view tail = name.substr(name.size() - kTail);
    if (tail.front() != '.') return false;
    for (char c : tail.substr(1)) {
        const bool alnum =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    std::string_view base = name.substr(1, name.size() - 1 - kTail);
    // An empty suffix fits any base, so "..Ab3xY9" is refused for its empty base alone.
    return !base.empty() && base.ends_with(suffix);
}

bool IsMkstempName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) return false;
    for (char c : name.substr(prefix.size())) {
        const bool alnum =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

// Removes the regular files of dir whose names match and that nobody has touched for a
// minute: a write takes milliseconds, so such a file belongs to no writer at work.
template <class Match>
void RemoveStale(const std::string& dir, Match matches) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    const time_t now = std::time(nullptr);
    const std::string prefix = dir.empty() ? std::string() : AddTrailingBackslash(dir);
    while (const dirent* e = readdir(d)) {
        if (!matches(std::string_view(e->d_name))) continue;
        const std::string path = prefix + e->d_name;
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link is skipped rather than judged by its
        // target.
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // A file 59 seconds old stays and one 60 seconds old goes; a time later than now also
        // stays.
        if (now - st.st_mtime < 60) continue;
        unlink(path.c_str());
    }
    closedir(d);
}

}  // namespace

void SetReplaceFileHook(ReplaceHook hook) {
    Hook() = std::move(hook);
}

bool ReplaceFileAtomically(const std::string& path, const void* data, size_t size,
                           std::string* error) {
    auto fail = [&](const std::string& what, int err) {
        if (error) *error = path + ": " + what + ": " + std::strerror(err);
        return false;
    };
    std::string dir = GetDirectoryPart(path);
    std::string name = GetFileNamePart(path);
    std::string temp =
        (dir.empty() ? std::string() : AddTrailingBackslash(dir)) + "." + name + ".XXXXXX";
    std::vector<char> templ(temp.begin(), temp.end());
    templ.push_back('\0');
    int fd = mkstemp(templ.data());
    if (fd < 0) return fail(Tr("cannot make a temporary file"), errno);
    // For failures while fd is still open. err arrives by value, so close and unlink cannot change
    // the reason that is reported.
    auto abandon = [&](const std::string& what, int err) {
        close(fd);
        unlink(templ.data());
        return fail(what, err);
    };

    if (int err = AtStep(ReplaceStep::Created, path)) return abandon(Tr("cannot write"), err);
    mode_t mode = 0644;
    struct stat st {};
    // mkstemp makes the file private to its owner (0600), so the old file's mode is copied over
    // it, or 0644 is set when there is no old file.
    if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
    if (fchmod(fd, mode) != 0) return abandon(Tr("cannot set its permissions"), errno);

    const char* p = static_cast<const char*>(data);
    // For 5 bytes the halves are 2 and 3, with the hook called between them; empty data passes
    // both writes untouched.
    const size_t half = size / 2;
    if (!WriteAll(fd, p, half)) return abandon(Tr("cannot write"), errno);
    if (int err = AtStep(ReplaceStep::HalfWritten, path)) return abandon(Tr("cannot write"), err);
    if (!WriteAll(fd, p + half, size - half)) return abandon(Tr("cannot write"), errno);
    if (int err = AtStep(ReplaceStep::Written, path)) return abandon(Tr("cannot write"), err);
    // The bytes must be on the disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (fsync(fd) != 0) return abandon(Tr("cannot write"), errno);
    if (close(fd) != 0) {
        int err = errno;
        unlink(templ.data());
        return fail(Tr("cannot write"), err);
    }
    // fd is closed by now, so failures from here on remove the file themselves; abandon would
    // close the descriptor a second time.
    if (int err = AtStep(ReplaceStep::Synced, path)) {
        unlink(templ.data());
        return fail(Tr("cannot replace it"), err);
    }
    if (rename(templ.data(), path.c_str()) != 0) {
        int err = errno;
        unlink(templ.data());
        return fail(Tr("cannot replace it"), err);
    }
    // The hook's answer is dropped because the old file is already gone, and a false result
    // promises that it was left as it was.
    AtStep(ReplaceStep::Renamed, path);
    // The rename itself reaches the disk once the folder is synced.
    int dfd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}

void RemoveStaleReplacements(const std::string& dir, std::string_view suffix) {
    RemoveStale(dir, [suffix](std::string_view name) { return IsReplacementName(name, suffix); });
}

void RemoveStaleTempFilesNamed(const std::string& dir, std::string_view prefix) {
    RemoveStale(dir, [prefix](std::string_view name) { return IsMkstempName(name, prefix); });
}
