#include "app/WxSettingsStore.h"

#include <wx/fileconf.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include "base/Paths.h"

namespace {

wxString U8(const std::string& text) {
    return wxString::FromUTF8(text);
}

wxString KeyPath(const std::string& section, const std::string& key) {
    return U8("/" + section + "/" + key);
}

}  // namespace

std::string GetSettingsFilePath() {
    return GetUserConfigDirectory() + "settings.ini";
}

CWxSettingsStore::CWxSettingsStore(const std::string& path) : m_strPath(path) {
    // The file is replaced whole when it is written: a settings file that is a link to
    // another file (kept with someone's dotfiles) is written where the link points, and
    // stays a link.
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        const std::filesystem::path target = std::filesystem::canonical(path, error);
        if (!error) m_strPath = target.string();
    }
    // wx 3.2 would put a file of its own name in the home folder; the path is given whole.
    m_pConfig = std::make_unique<wxFileConfig>("quillorvane", wxString(), U8(m_strPath), wxString(),
                                               wxCONFIG_USE_LOCAL_FILE, wxConvUTF8);
    // A '$' in a stored path is part of the path, not a variable to put in its place: the
    // recent files and the wave folder come back exactly as they were written.
    m_pConfig->SetExpandEnvVars(false);
}

CWxSettingsStore::~CWxSettingsStore() {
    Flush();
}

int CWxSettingsStore::ReadInt(const std::string& section, const std::string& key, int def) {
    long value = def;
    if (!m_pConfig->Read(KeyPath(section, key), &value)) return def;
    // A number too large for the setting is not taken for a small one.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

std::string CWxSettingsStore::ReadString(const std::string& section, const std::string& key,
                                         const std::string& def) {
    wxString value;
    if (!m_pConfig->Read(KeyPath(section, key), &value)) return def;
    return value.utf8_string();
}

void CWxSettingsStore::WriteInt(const std::string& section, const std::string& key, int value) {
    m_pConfig->Write(KeyPath(section, key), static_cast<long>(value));
}

void CWxSettingsStore::WriteString(const std::string& section, const std::string& key,
                                   const std::string& value) {
    m_pConfig->Write(KeyPath(section, key), U8(value));
}

void CWxSettingsStore::DeleteEntry(const std::string& section, const std::string& key) {
    if (m_pConfig->HasEntry(KeyPath(section, key)))
        m_pConfig->DeleteEntry(KeyPath(section, key), false);
}

void CWxSettingsStore::Flush() {
    EnsureDirectory(GetDirectoryPart(m_strPath));
    m_pConfig->Flush();
}
