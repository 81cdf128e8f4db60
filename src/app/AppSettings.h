#pragma once
// The settings kept between runs and what reading each of them gives. The rules live here, free
// of the window toolkit, so that tests can run them against a store of their own; the
// program's store is its settings file, and the frame puts the values into effect.

#include <string>
#include <vector>

#include "audio/MusicState.h"
#include "input/InputBindings.h"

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
// The keys and pad inputs of the game's four buttons (InputBindings.h tells its keys).
inline constexpr const char* kControlsSection = "Controls";
// The game speeds the settings menu offers, in percent.
inline constexpr int kGameSpeeds[] = {100, 90, 80, 70};

// The settings kept between runs, as the game takes them. A first start finds these defaults.
struct AppSettings {
    // "Fullscreen": the user's last choice of full screen.
    bool fullscreen = false;
    // "SoundEnable": sound effects on.
    bool soundOn = true;
    // "BGMType": BGM_NONE, BGM_MIDI or BGM_WAVE. A stored type the game does not know reads
    // as none, and a one-time switch to wave music makes it BGM_WAVE.
    int bgmType = BGM_MIDI;
    // The wave music folder, or empty. It is set by whatever installs the wave renders and
    // is never written back.
    std::string waveMusicFolder = {};
    // "ShowFPS", "DontUseVRAM", "KeyEnable", "JoyEnable".
    bool showFps = false;
    bool noVram = false;
    bool keyboardOn = true;
    bool joystickOn = true;
    // "WindowScale": the window's client area as a multiple of the picture (1 to 4).
    int windowScale = 1;
    // "PictureScaling": 0 enlarges the picture by whole factors only, 1 lets it fill the
    // window's height or width.
    bool fillPicture = false;
    // "GameSpeed": the game speed in percent, 100 or an assist speed (kGameSpeeds).
    int gameSpeed = 100;
    // "Language": "en" or "ja" as chosen in the menu, used from the next start; empty for the
    // desktop's language.
    std::string language = {};
    // Section "Controls": the keys and pad inputs of each button.
    CInputBindings controls = {};

    bool operator==(const AppSettings&) const = default;
};

// Reads the section "Settings": "Fullscreen", "SoundEnable", "BGMType", "WaveBGMVer" (with
// "WaveBGMDir" and "WaveBGMInstallNow"), "ShowFPS", "DontUseVRAM", "KeyEnable", "JoyEnable",
// "WindowScale", "PictureScaling" and "GameSpeed" (values out of range read as the defaults),
// then the section "Controls" (names that cannot be used are skipped, and a list left with
// nothing usable reads as that button's default; see InputBindings.h). The wave keys
// count only with "WaveBGMVer" 2 and a "WaveBGMDir" that names an existing folder; a
// "WaveBGMInstallNow" taken then switches to wave music once and is written back as 0 (and flushed)
// at once.
AppSettings ReadSettings(ISettingsStore& store);
// Writes every setting the game changes (never "WaveBGMVer" or "WaveBGMDir") and flushes.
// A music type other than MIDI and WAVE is written as 0.
void WriteSettings(ISettingsStore& store, const AppSettings& settings);
// Writes the section "Controls" alone and flushes: what the controls dialog's OK keeps at once.
void WriteControlSettings(ISettingsStore& store, const CInputBindings& controls);

// "Language" alone, for the start, which needs it before the window exists: "en", "ja" or
// empty (nothing stored, or something else).
std::string ReadLanguageSetting(ISettingsStore& store);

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
