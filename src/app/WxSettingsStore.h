#pragma once
// The settings file: $XDG_CONFIG_HOME/quillorvane/settings.ini (by default under ~/.config),
// an INI file with the sections "Settings" and "Recent File List", parsed and rendered by
// wxFileConfig. The file itself is read and written here: replaced whole and synced, so a
// crash at any moment leaves the old file or the new one. Damage costs only the damaged lines:
// the rest is read, keys and sections the game does not know are written back as they were,
// and a damaged file is kept as settings.ini.bak before it is first written over.

#include <functional>
#include <memory>
#include <string>

#include "app/AppSettings.h"
#include "base/Translate.h"

class wxFileConfig;

// What the settings file has to tell the user, each at most once a run; a second line names
// the backup, or gives the reason the file could not be read or written.
inline constexpr Tr kSettingsRepairedText =
    Tr("The damaged parts of the settings file were reset to the defaults. The original file "
       "was kept as:");
inline constexpr Tr kSettingsUnreadableText =
    Tr("The settings file cannot be read. This run uses the default settings and saves none.");
inline constexpr Tr kSettingsNotSavedText = Tr("The settings cannot be saved.");

// The lines of a settings file that can be read, and whether any had to be left out.
struct ReadableSettings {
    std::string text;  // lines separated by '\n', each ending with one
    bool damaged = false;
};
// Keeps every line the parser takes as a section, an entry, a comment or a blank line, bytes
// that are not UTF-8 included (they are written back as they were). Left out: lines holding a
// NUL byte, lines the parser refuses (a section without its ']', an entry without its '='),
// and the entries under a refused section line, which would otherwise join the section
// before it.
ReadableSettings ReadableSettingsText(const std::string& bytes);

class CWxSettingsStore : public ISettingsStore {
public:
    // Shows a text to the user.
    using Reporter = std::function<void(const std::string& text)>;

    // Reads the settings file at path (a missing one is empty) after removing the temporary
    // files that an interrupted write left beside it. A file that cannot be read at all is
    // reported, and the settings start from their defaults and are never written over it.
    CWxSettingsStore(const std::string& path, Reporter report);
    ~CWxSettingsStore() override;

    int ReadInt(const std::string& section, const std::string& key, int def) override;
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& def) override;
    void WriteInt(const std::string& section, const std::string& key, int value) override;
    void WriteString(const std::string& section, const std::string& key,
                     const std::string& value) override;
    void DeleteEntry(const std::string& section, const std::string& key) override;
    // Writes the file when a value changed or damage is to be repaired (see Save).
    void Flush() override { Save(); }
    // Writes the file now if it needs it; false when it could not be written. The first
    // failure of a run is reported; a damaged file is first kept as the backup.
    bool Save();

    // The file written: the settings file, or where it links to.
    const std::string& GetPath() const { return m_strPath; }
    std::string GetBackupPath() const { return m_strPath + ".bak"; }

private:
    void Report(const std::string& text, const std::string& detail);
    void SetValue(const std::string& section, const std::string& key, const std::string& value);

    std::string m_strPath;
    Reporter m_report;
    std::unique_ptr<wxFileConfig> m_pConfig;
    // The file as it was read, while it is damaged and not yet written over.
    std::string m_strDamagedOriginal;
    bool m_bDamaged = false;
    bool m_bUnreadable = false;
    bool m_bDirty = false;
    bool m_bBackupKept = false;
    bool m_bWriteFailureReported = false;
};

// The settings file's place: GetUserConfigDirectory() + "settings.ini".
std::string GetSettingsFilePath();
