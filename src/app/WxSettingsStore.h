#pragma once
// The settings file: $XDG_CONFIG_HOME/quillorvane/settings.ini (by default under ~/.config),
// an INI file with the sections "Settings" and "Recent File List", read and written through
// wxFileConfig.

#include <memory>
#include <string>

#include "app/AppSettings.h"

class wxFileConfig;

class CWxSettingsStore : public ISettingsStore {
public:
    // Opens (without creating yet) the settings file at path; its folder is made when needed.
    explicit CWxSettingsStore(const std::string& path);
    ~CWxSettingsStore() override;

    int ReadInt(const std::string& section, const std::string& key, int def) override;
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) override;
    void WriteInt(const std::string& section, const std::string& key, int value) override;
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value) override;
    void DeleteEntry(const std::string& section, const std::string& key) override;
    // Writes the file (replacing it whole, never half-written) when anything changed.
    void Flush() override;

    const std::string& GetPath() const { return m_strPath; }

private:
    std::string m_strPath;
    std::unique_ptr<wxFileConfig> m_pConfig;
};

// The settings file's place: GetUserConfigDirectory() + "settings.ini".
std::string GetSettingsFilePath();
