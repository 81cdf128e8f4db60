#pragma once
// The settings kept between runs and what reading each of them does. The rules live here, free
// of the window toolkit, so that tests can run them against a store and a frame of their own;
// the program's store is its settings file.

#include <string>
#include <vector>

// Where the settings are kept: integer and text values by section and key.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    // The stored value, or def when there is none (or it is not a number).
    virtual int ReadInt(const std::string& section, const std::string& key, int def) = 0;
    virtual std::string ReadString(const std::string& section, const std::string& key,
                                   const std::string& def) = 0;
    virtual void WriteInt(const std::string& section, const std::string& key, int value) = 0;
    virtual void WriteString(const std::string& section, const std::string& key,
                             const std::string& value) = 0;
    virtual void DeleteEntry(const std::string& section, const std::string& key) = 0;
    // Puts what was written on disk.
    virtual void Flush() = 0;
};

inline constexpr const char* kSettingsSection = "Settings";
inline constexpr const char* kRecentFileSection = "Recent File List";

// What the settings act on: the frame, the game and the input, seen as the settings see them.
class ISettingsTarget {
public:
    virtual ~ISettingsTarget() = default;
    // The display is full screen now.
    virtual bool IsFullscreen() const = 0;
    // The "Fullscreen" setting: the user's last choice.
    virtual bool GetFullscreenSetting() const = 0;
    virtual void SetFullscreenSetting(bool on) = 0;
    // The full-screen menu command: toggles, and stores the resulting state as the setting.
    virtual void FullscreenCommand() = 0;
    virtual bool IsSoundOn() const = 0;
    virtual void SetSoundOn(bool on) = 0;
    virtual int GetBgmType() const = 0;
    virtual void SetBgmType(int type) = 0;
    virtual void SetWaveMusicFolder(const std::string& folder) = 0;
    virtual bool IsShowFps() const = 0;
    virtual void SetShowFps(bool on) = 0;
    virtual bool GetNoVramFlag() const = 0;
    virtual void SetNoVramFlag(bool on) = 0;
    // The no-VRAM menu command: inverts the flag and hands the matching screen-mode flags on.
    virtual void NoVramCommand() = 0;
    virtual bool IsKeyboardEnabled() const = 0;
    virtual void SetKeyboardEnabled(bool on) = 0;
    virtual bool IsJoystickEnabled() const = 0;
    virtual void SetJoystickEnabled(bool on) = 0;
    // A real wait (after entering full screen at start, so the screen settles).
    virtual void Sleep(unsigned milliseconds) = 0;
};

// Reads the section "Settings" key by key in this order, each with its rule: "Fullscreen",
// "SoundEnable", "BGMType", "WaveBGMVer" (with "WaveBGMDir" and "WaveBGMInstallNow"),
// "ShowFPS", "DontUseVRAM", "KeyEnable", "JoyEnable". "WaveBGMInstallNow" is written back as 0
// (and flushed) as soon as it has been used.
void LoadSettings(ISettingsStore& store, ISettingsTarget& target);
// Writes every setting the game changes (never "WaveBGMVer" or "WaveBGMDir") and flushes.
void SaveSettings(ISettingsStore& store, const ISettingsTarget& target);

// The two program-folder strings written at every start ("AppDirYen" and "GoldDirYen"), for
// whatever installs files beside the program; the game never reads them.
void WriteProgramFolder(ISettingsStore& store, const std::string& folder);

// The recent-file list of section "Recent File List", entries "File1" to "File6", most recent
// first. Empty entries are skipped.
std::vector<std::string> ReadRecentFileList(ISettingsStore& store);
// Writes the list as "File1".. and removes the entries past its end.
void WriteRecentFileList(ISettingsStore& store, const std::vector<std::string>& files);

// The menu text of recent-file entry index (0 first): "&1 " and the path shortened to
// maxChars characters as the menu shows it, '&' doubled so that it is not taken for a
// mnemonic. A path that does not fit keeps its root and first folder and as many of its last
// parts as fit, with "..." for the rest ("/home/.../stages/std.qvl"); when not even that fits,
// the file name alone.
std::string RecentFileMenuLabel(int index, const std::string& path, int maxChars = 30);
// The shortening alone.
std::string AbbreviatePath(const std::string& path, int maxChars);
