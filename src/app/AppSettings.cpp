#include "app/AppSettings.h"

#include <map>

#include "base/Format.h"
#include "base/Paths.h"

namespace {

constexpr const char* S = kSettingsSection;

// Offsets of the characters of a UTF-8 text (continuation bytes belong to the character
// before them), and the text's length as one more offset.
std::vector<size_t> CharacterStarts(const std::string& s) {
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

int CountCharacters(const std::string& s) {
    return static_cast<int>(CharacterStarts(s).size());
}

}  // namespace

AppSettings ReadSettings(ISettingsStore& store) {
    AppSettings settings;
    settings.fullscreen = store.ReadInt(S, "Fullscreen", 0) != 0;
    settings.soundOn = store.ReadInt(S, "SoundEnable", 1) != 0;

    // Anything but a known type leaves the music off.
    const int bgm = store.ReadInt(S, "BGMType", BGM_MIDI);
    settings.bgmType = bgm >= BGM_NONE && bgm <= BGM_WAVE ? bgm : BGM_NONE;

    // The wave renders are installed by something else, which marks its layout with the
    // version 2 and may ask for one switch to wave music at the next start.
    if (store.ReadInt(S, "WaveBGMVer", 0) == 2) {
        const std::string folder = store.ReadString(S, "WaveBGMDir", "");
        if (!folder.empty() && IsExistingDirectory(folder)) {
            settings.waveMusicFolder = folder;
            if (store.ReadInt(S, "WaveBGMInstallNow", 0) != 0) {
                settings.bgmType = BGM_WAVE;
                // Once only: cleared at once, so a run that does not end cleanly does not
                // switch again at the next start.
                store.WriteInt(S, "WaveBGMInstallNow", 0);
                store.Flush();
            }
        }
    }

    settings.showFps = store.ReadInt(S, "ShowFPS", 0) != 0;
    settings.noVram = store.ReadInt(S, "DontUseVRAM", 0) != 0;
    settings.keyboardOn = store.ReadInt(S, "KeyEnable", 1) != 0;
    settings.joystickOn = store.ReadInt(S, "JoyEnable", 1) != 0;
    const int scale = store.ReadInt(S, "WindowScale", 1);
    settings.windowScale = scale >= 1 && scale <= 4 ? scale : 1;
    settings.fillPicture = store.ReadInt(S, "PictureScaling", 0) == 1;
    const int speed = store.ReadInt(S, "GameSpeed", 100);
    for (int offered : kGameSpeeds)
        if (speed == offered) settings.gameSpeed = speed;
    settings.language = ReadLanguageSetting(store);

    // A key left empty means the same as a key that is not there: that button's default.
    std::map<std::string, std::string> controls;
    for (const char* key : CInputBindings::kSettingKeys) {
        std::string value = store.ReadString(kControlsSection, key, "");
        if (!value.empty()) controls[key] = std::move(value);
    }
    settings.controls = CInputBindings::FromSettings(controls);
    return settings;
}

void WriteSettings(ISettingsStore& store, const AppSettings& settings) {
    const int bgm = settings.bgmType;
    store.WriteInt(S, "Fullscreen", settings.fullscreen ? 1 : 0);
    store.WriteInt(S, "SoundEnable", settings.soundOn ? 1 : 0);
    store.WriteInt(S, "BGMType", bgm == BGM_MIDI ? 1 : bgm == BGM_WAVE ? 2 : 0);
    store.WriteInt(S, "ShowFPS", settings.showFps ? 1 : 0);
    store.WriteInt(S, "DontUseVRAM", settings.noVram ? 1 : 0);
    store.WriteInt(S, "KeyEnable", settings.keyboardOn ? 1 : 0);
    store.WriteInt(S, "JoyEnable", settings.joystickOn ? 1 : 0);
    store.WriteInt(S, "WindowScale", settings.windowScale);
    store.WriteInt(S, "PictureScaling", settings.fillPicture ? 1 : 0);
    store.WriteInt(S, "GameSpeed", settings.gameSpeed);
    if (settings.language.empty())
        store.DeleteEntry(S, "Language");
    else
        store.WriteString(S, "Language", settings.language);
    WriteControlSettings(store, settings.controls);
}

void WriteControlSettings(ISettingsStore& store, const CInputBindings& controls) {
    for (const auto& [key, value] : controls.ToSettings())
        store.WriteString(kControlsSection, key, value);
    store.Flush();
}

std::string ReadLanguageSetting(ISettingsStore& store) {
    const std::string language = store.ReadString(S, "Language", "");
    return language == "en" || language == "ja" ? language : std::string();
}

void WriteProgramFolder(ISettingsStore& store, const std::string& folder) {
    store.WriteString(S, "AppDirYen", folder);
    store.WriteString(S, "GoldDirYen", folder);
    store.Flush();
}

std::vector<std::string> ReadRecentFileList(ISettingsStore& store) {
    std::vector<std::string> files;
    for (int i = 1; i <= 6; ++i) {
        std::string path = store.ReadString(kRecentFileSection, FormatString("File%d", i), "");
        if (!path.empty()) files.push_back(std::move(path));
    }
    return files;
}

void WriteRecentFileList(ISettingsStore& store, const std::vector<std::string>& files) {
    for (int i = 1; i <= 6; ++i) {
        const std::string key = FormatString("File%d", i);
        if (static_cast<size_t>(i) <= files.size())
            store.WriteString(kRecentFileSection, key, files[i - 1]);
        else
            store.DeleteEntry(kRecentFileSection, key);
    }
    store.Flush();
}

std::string AbbreviatePath(const std::string& path, int maxChars) {
    if (CountCharacters(path) <= maxChars) return path;
    const std::string name = GetFileNamePart(path);
    // The root and the first folder stay: "/home" of "/home/a/b/c.qvl", "a" of "a/b/c.qvl".
    const size_t volumeEnd = path.find('/', path.size() > 0 && path[0] == '/' ? 1 : 0);
    if (volumeEnd == std::string::npos || volumeEnd == 0) return name;
    const std::string volume = path.substr(0, volumeEnd);
    const int volumeChars = CountCharacters(volume);
    // Not even the volume, "/..." and "/name" fit.
    if (maxChars < volumeChars + 5 + CountCharacters(name)) return name;
    size_t rest = volumeEnd;
    while (volumeChars + 4 + CountCharacters(path.substr(rest)) > maxChars) {
        const size_t next = path.find('/', rest + 1);
        if (next == std::string::npos) return name;
        rest = next;
    }
    return volume + "/..." + path.substr(rest);
}

std::string RecentFileMenuLabel(int index, const std::string& path, int maxChars) {
    std::string shown;
    for (char c : AbbreviatePath(path, maxChars)) {
        if (c == '&') shown += '&';
        shown += c;
    }
    return FormatString("&%d ", index + 1) + shown;
}
