/*
 * Converts numbers, lines and hex digits to and from text, takes paths apart, and works out the
 * directories the program reads from and writes to. The path-cutting functions work on the text
 * alone; the existence tests, the directory lookups and EnsureDirectory ask the system. The data
 * root builds on the executable's directory, which is read once and kept, while environment
 * variables are read anew on each call. The user directories are only named here, so one must go
 * through EnsureDirectory before a file can be relied on to be created in it.
 */
#include "base/Paths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

std::string IntToString(int n) { return std::to_string(n); }

int StringToInt(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    long long v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        // Capping after each digit keeps v far from overflow however long the number is. The cap
        // is INT_MAX + 1 so that "-2147483648" still reaches INT_MIN: v stays 2147483648 and is
        // then negated, while without the sign it is clamped to INT_MAX below.
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    return static_cast<int>(v);
}

bool IsExistingFile(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link counts as what it points to and a dangling one as
    // absent. Anything that is not a directory passes, devices and pipes included.
    return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsExistingDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string GetFileNamePart(const std::string& path) {
    size_t b = path.rfind('/');
    return b == std::string::npos ? path : path.substr(b + 1);
}

namespace {
// Position of the extension's dot, or npos when the last dot is not after the last separator.
size_t ExtensionDot(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t b = path.rfind('/');
    if (dot == std::string::npos) return std::string::npos;
    // In "a.d/file" the dot at 1 lies before the separator at 3 and belongs to the directory. A
    // leading dot does count: ".rc" is all extension.
    if (b != std::string::npos && dot < b) return std::string::npos;
    return dot;
}
}  // namespace

std::string GetExtension(const std::string& path) {
    size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? "." : path.substr(dot);
}

std::string GetDirectoryPart(const std::string& path) {
    size_t b = path.rfind('/');
    if (b == std::string::npos) return {};
    // Cutting "/x" before its separator would give "", which stands for no directory at all, so
    // the root is returned explicitly.
    if (b == 0) return "/";
    return path.substr(0, b);
}

std::string AddTrailingBackslash(const std::string& path) {
    if (path.empty() || path.back() == '/') return path;
    return path + '/';
}

std::string ReplaceExtension(const std::string& path, const std::string& ext) {
    size_t dot = ExtensionDot(path);
    // ext is appended as it is and must bring its own dot: "a/b.txt" and "a/b" both become
    // "a/b.dat" with ".dat".
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ext;
}

std::string GetModuleDirectory() {
    static std::once_flag once;
    static std::string dir;
    // Threads that arrive during the first call wait here until dir is set; after that it is only
    // read.
    std::call_once(once, [] {
        std::string buf(4096, '\0');
        // readlink returns the length and writes no terminator, so the buffer is cut to n before
        // it is searched. On failure the directory falls back to "./", which depends on the
        // working directory.
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
        if (n > 0) {
            buf.resize(static_cast<size_t>(n));
            size_t b = buf.rfind('/');
            dir = b == std::string::npos ? "./" : buf.substr(0, b + 1);
        } else {
            dir = "./";
        }
    });
    return dir;
}

std::string GetDataRootDirectory() {
    if (const char* env = std::getenv("QUILLORVANE_DATA_DIR"); env && *env) {
        // Absolute, so that the fonts' config file named from it is found from anywhere.
        std::error_code ec;
        const std::filesystem::path full = std::filesystem::absolute(env, ec);
        // If the working directory cannot be determined, the value is used as given, possibly
        // relative. It is not checked for a data folder.
        return AddTrailingBackslash(ec ? std::string(env) : full.string());
    }
    std::string beside = GetModuleDirectory();
    // The presence of data/ decides. For an executable in /usr/bin/ the second candidate is
    // /usr/bin/../share/quillorvane/; when neither has it, the executable's own directory is
    // returned regardless.
    if (IsExistingDirectory(beside + "data")) return beside;
    std::string installed = beside + "../share/quillorvane/";
    if (IsExistingDirectory(installed + "data")) return installed;
    return beside;
}

namespace {
std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset.
    return home && *home ? std::string(home) : std::string("/tmp");
}

std::string XdgDirectory(const char* variable, const char* fallbackUnderHome) {
    const char* v = std::getenv(variable);
    // Relative values are invalid by the XDG rules and are ignored.
    if (v && v[0] == '/') return AddTrailingBackslash(v);
    // fallbackUnderHome has to start with '/', since HOME normally ends without one: "/home/u" and
    // "/.config" give "/home/u/.config/".
    return AddTrailingBackslash(HomeDirectory() + fallbackUnderHome);
}
}  // namespace

std::string GetUserDataDirectory() {
    return XdgDirectory("XDG_DATA_HOME", "/.local/share") + "quillorvane/";
}

std::string GetUserConfigDirectory() {
    return XdgDirectory("XDG_CONFIG_HOME", "/.config") + "quillorvane/";
}

std::string GetRuntimeDirectory() {
    const char* v = std::getenv("XDG_RUNTIME_DIR");
    // Unlike the other two directories, this one must already exist to be used, and no program
    // subfolder is added, so files put here need names that cannot clash with those of other
    // programs.
    if (v && v[0] == '/' && IsExistingDirectory(v)) return AddTrailingBackslash(v);
    return GetUserConfigDirectory();
}

bool EnsureDirectory(const std::string& path) {
    if (path.empty()) return false;
    if (IsExistingDirectory(path)) return true;
    // Trailing separators go first, because the directory part of "a/b/" is "a/b", the directory
    // itself and not its parent.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::string parent = GetDirectoryPart(p);
    // The recursion ends at an existing ancestor, at "/", or at a relative name without a
    // separator. Its result can be ignored: if the parent is still missing, the mkdir below fails.
    if (!parent.empty() && parent != p && !IsExistingDirectory(parent)) EnsureDirectory(parent);
    // EEXIST is no failure yet, since another process may have just made the directory. It is also
    // reported for a plain file of that name, which the final test turns into false.
    if (mkdir(p.c_str(), 0755) != 0 && errno != EEXIST) return false;
    return IsExistingDirectory(p);
}

LineStats SplitLines(const std::string& text, std::vector<std::string>* lines) {
    LineStats stats;
    auto take = [&](std::string line) {
        // Lengths are in bytes, without the line ending, and are gathered even when lines is null.
        stats.longest = std::max(stats.longest, line.size());
        ++stats.count;
        if (lines) lines->push_back(std::move(line));
    };
    size_t start = 0;
    for (;;) {
        size_t lf = text.find('\n', start);
        if (lf == std::string::npos) break;
        std::string line = text.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        take(std::move(line));
        start = lf + 1;
    }
    // Text after the last LF is a line only if it is not empty, so "a\nb" and "a\nb\n" both give
    // two lines. A CR at the end of such a tail is kept, as no LF follows it.
    if (start < text.size()) take(text.substr(start));
    return stats;
}

std::string HexEncode(const uint8_t* bytes, size_t n) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

size_t HexDecode(const std::string& text, uint8_t* out, size_t capacity) {
    if (text.size() % 2 != 0) return 0;
    size_t n = text.size() / 2;
    if (n > capacity) return 0;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < n; ++i) {
        int hi = value(text[2 * i]), lo = value(text[2 * i + 1]);
        // Bytes decoded before the bad digit are already in out, so its contents mean nothing
        // after a 0. Empty text returns 0 as well.
        if (hi < 0 || lo < 0) return 0;
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return n;
}
