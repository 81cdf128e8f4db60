#include "app/WxSettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/FileReplace.h"
#include "base/Format.h"
#include "base/Paths.h"

namespace {

// UTF-8 that carries bytes which are not UTF-8 through unchanged: each becomes a private-use
// character on reading and the same byte again on writing. A path on this system may hold any
// bytes, and a line of someone else's section is not ours to change.
const wxMBConvUTF8& FileConv() {
    static const wxMBConvUTF8 conv(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return conv;
}

wxString FromFile(const std::string& bytes) {
    return wxString(bytes.data(), FileConv(), bytes.size());
}

std::string ToFile(const wxString& text) {
    const wxScopedCharBuffer buffer = text.mb_str(FileConv());
    return std::string(buffer.data(), buffer.length());
}

wxString KeyPath(const std::string& section, const std::string& key) {
    return FromFile("/" + section + "/" + key);
}

// A settings file is a few hundred bytes; anything this large is not one.
constexpr off_t kLargestSettingsFile = 1 << 20;

enum class ReadOutcome { Missing, Read, Unreadable };

ReadOutcome ReadSettingsFile(const std::string& path, std::string& bytes, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ReadOutcome::Missing;
        error = path + ": " + std::strerror(errno);
        return ReadOutcome::Unreadable;
    }
    ReadOutcome outcome = ReadOutcome::Read;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = path + ": " + std::strerror(errno);
        outcome = ReadOutcome::Unreadable;
    } else if (!S_ISREG(st.st_mode) || st.st_size > kLargestSettingsFile) {
        error = path + ": " + std::strerror(S_ISDIR(st.st_mode) ? EISDIR : EFBIG);
        outcome = ReadOutcome::Unreadable;
    } else {
        char buffer[8192];
        for (;;) {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = path + ": " + std::strerror(errno);
                outcome = ReadOutcome::Unreadable;
                break;
            }
            if (n == 0) break;
            bytes.append(buffer, static_cast<size_t>(n));
            if (bytes.size() > static_cast<size_t>(kLargestSettingsFile)) {
                error = path + ": " + std::strerror(EFBIG);
                outcome = ReadOutcome::Unreadable;
                break;
            }
        }
    }
    close(fd);
    return outcome;
}

// The toolkit's own config writer, which wrote this file before, put its temporary file beside
// it as the file's name without its extension and six characters ("settingsAb12Cd").
void RemoveOldWriterTempFiles(const std::string& path) {
    std::string stem = GetFileNamePart(path);
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    RemoveStaleTempFilesNamed(GetDirectoryPart(path), stem);
}

// Counts the errors the parser reports while it is installed; shows nothing.
class CErrorCounter : public wxLog {
public:
    CErrorCounter()
        : m_previous(wxLog::SetActiveTarget(this)), m_wasEnabled(wxLog::EnableLogging(true)) {}
    ~CErrorCounter() override {
        wxLog::EnableLogging(m_wasEnabled);
        wxLog::SetActiveTarget(m_previous);
    }
    int errors = 0;

protected:
    void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override {
        if (level <= wxLOG_Error) ++errors;
    }

private:
    wxLog* m_previous;
    bool m_wasEnabled;
};

// Whether the parser takes this line, seen on its own, without an error.
bool ParserTakesLine(const std::string& line) {
    if (line.find('\0') != std::string::npos) return false;
    // Every byte must come back as it was.
    const wxString text = FromFile(line);
    if (ToFile(text) != line) return false;
    CErrorCounter counter;
    wxMemoryInputStream in(line.data(), line.size());
    wxFileConfig config(in, FileConv());
    return counter.errors == 0;
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

bool IsSectionLine(std::string_view line) {
    line = TrimLeft(line);
    return !line.empty() && line.front() == '[';
}

bool IsBlankOrComment(std::string_view line) {
    line = TrimLeft(line);
    return line.empty() || line.front() == ';' || line.front() == '#';
}

}  // namespace

ReadableSettings ReadableSettingsText(const std::string& bytes) {
    ReadableSettings result;
    // Lines end with LF, CR LF or a lone CR, as the parser splits them.
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(std::move(line));
            line.clear();
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(std::move(line));

    bool underRefusedSection = false;
    for (const std::string& l : lines) {
        const bool taken = ParserTakesLine(l);
        if (IsSectionLine(l)) underRefusedSection = !taken;
        if (taken && (!underRefusedSection || IsBlankOrComment(l)))
            result.text += l + "\n";
        else
            result.damaged = true;
    }
    return result;
}

std::string GetSettingsFilePath() {
    return GetUserConfigDirectory() + "settings.ini";
}

CWxSettingsStore::CWxSettingsStore(const std::string& path, Reporter report)
    : m_strPath(path), m_report(std::move(report)) {
    // The file is replaced whole when it is written: a settings file that is a link to
    // another file (kept with someone's dotfiles) is written where the link points, and
    // stays a link.
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        const std::filesystem::path target = std::filesystem::canonical(path, error);
        if (!error) m_strPath = target.string();
    }
    // What a writer stopped half-way left behind (a run that was killed, a power cut).
    RemoveStaleReplacements(GetDirectoryPart(m_strPath), GetFileNamePart(m_strPath));
    RemoveStaleReplacements(GetDirectoryPart(m_strPath), GetFileNamePart(GetBackupPath()));
    RemoveOldWriterTempFiles(m_strPath);

    std::string bytes, reason;
    ReadableSettings readable;
    switch (ReadSettingsFile(m_strPath, bytes, reason)) {
        case ReadOutcome::Missing:
            break;
        case ReadOutcome::Unreadable:
            m_bUnreadable = true;
            Report(kSettingsUnreadableText, reason);
            break;
        case ReadOutcome::Read:
            readable = ReadableSettingsText(bytes);
            if (readable.damaged) {
                m_bDamaged = true;
                m_strDamagedOriginal = std::move(bytes);
            }
            break;
    }
    // Whatever the parser would still say (a key given twice) is not the user's business.
    wxLogNull quiet;
    wxMemoryInputStream in(readable.text.data(), readable.text.size());
    m_pConfig = std::make_unique<wxFileConfig>(in, FileConv());
    // A '$' in a stored path is part of the path, not a variable to put in its place: the
    // recent files and the wave folder come back exactly as they were written.
    m_pConfig->SetExpandEnvVars(false);
}

CWxSettingsStore::~CWxSettingsStore() {
    // Every change is saved as it is made; this is only the last chance, with nobody left to
    // tell.
    m_report = nullptr;
    Save();
}

void CWxSettingsStore::Report(const std::string& text, const std::string& detail) {
    if (m_report) m_report(text + "\n" + detail);
}

int CWxSettingsStore::ReadInt(const std::string& section, const std::string& key, int def) {
    wxLogNull quiet;
    long value = def;
    // Not a number, or one beyond any range: the default.
    if (!m_pConfig->Read(KeyPath(section, key), &value)) return def;
    // A number too large for the setting is not taken for a small one.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

std::string CWxSettingsStore::ReadString(const std::string& section, const std::string& key,
                                         const std::string& def) {
    wxLogNull quiet;
    wxString value;
    if (!m_pConfig->Read(KeyPath(section, key), &value)) return def;
    return ToFile(value);
}

void CWxSettingsStore::SetValue(const std::string& section, const std::string& key,
                                const std::string& value) {
    wxLogNull quiet;
    const wxString path = KeyPath(section, key);
    const wxString text = FromFile(value);
    wxString old;
    // The same value again changes nothing, and the file is not rewritten for it.
    if (m_pConfig->Read(path, &old) && old == text) return;
    m_pConfig->Write(path, text);
    m_bDirty = true;
}

void CWxSettingsStore::WriteInt(const std::string& section, const std::string& key, int value) {
    SetValue(section, key, FormatString("%d", value));
}

void CWxSettingsStore::WriteString(const std::string& section, const std::string& key,
                                   const std::string& value) {
    SetValue(section, key, value);
}

void CWxSettingsStore::DeleteEntry(const std::string& section, const std::string& key) {
    wxLogNull quiet;
    if (!m_pConfig->HasEntry(KeyPath(section, key))) return;
    m_pConfig->DeleteEntry(KeyPath(section, key), false);
    m_bDirty = true;
}

bool CWxSettingsStore::Save() {
    // A file that could not be read is never replaced by one that lacks what it held.
    if (m_bUnreadable) return false;
    if (!m_bDirty && !m_bDamaged) return true;

    std::string bytes;
    {
        wxLogNull quiet;
        wxMemoryOutputStream out;
        m_pConfig->Save(out, FileConv());
        bytes.resize(out.GetSize());
        out.CopyTo(bytes.data(), bytes.size());
    }

    auto failed = [this](const std::string& reason) {
        if (!m_bWriteFailureReported) {
            m_bWriteFailureReported = true;
            Report(kSettingsNotSavedText, reason);
        }
        return false;
    };
    std::string error;
    if (!EnsureDirectory(GetDirectoryPart(m_strPath))) {
        // Something that is not a folder stands in the folder's place.
        const int err = errno == EEXIST ? ENOTDIR : errno;
        return failed(GetDirectoryPart(m_strPath) + ": " + std::strerror(err));
    }
    if (m_bDamaged && !m_bBackupKept) {
        if (!ReplaceFileAtomically(GetBackupPath(), m_strDamagedOriginal.data(),
                                   m_strDamagedOriginal.size(), &error))
            return failed(error);
        m_bBackupKept = true;
    }
    if (!ReplaceFileAtomically(m_strPath, bytes.data(), bytes.size(), &error)) return failed(error);
    m_bDirty = false;
    if (m_bDamaged) {
        m_bDamaged = false;
        m_strDamagedOriginal.clear();
        Report(kSettingsRepairedText, GetBackupPath());
    }
    return true;
}
