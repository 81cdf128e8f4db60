#pragma once
// The command numbers of the menus and the accelerator keys.
//
// The numbers are the program's own and are what traces and tests speak of. wx only takes
// menu ids below 0x7FFF, and these all lie from 0x8000 up, so each is shifted into wx's range
// (just above the ids wx keeps for itself) when it becomes a menu item or an accelerator.

enum Command : int {
    ID_FULLSCREEN = 32771,
    ID_RENDER_INTERVAL = 32780,  // on neither the menu nor the accelerator keys
    ID_NO_VRAM = 32781,
    ID_SOUND_ENABLE = 32782,
    ID_OPEN_STAGE_FILE = 32786,
    ID_BGM_NONE = 32787,
    ID_BGM_MIDI = 32788,
    ID_BGM_WAVE = 32789,
    ID_KEY_ENABLE = 32790,
    ID_JOY_ENABLE = 32791,
    ID_NOTHING = 32792,  // F9: kept on the keys, does nothing
    ID_SHOW_FPS = 32793,
    // The window's size as a multiple of the picture, and how a larger picture fills it.
    ID_WINDOW_SCALE_1 = 32794,
    ID_WINDOW_SCALE_4 = 32797,
    ID_SCALING_WHOLE = 32798,
    ID_SCALING_FILL = 32799,
    ID_CONTROLS = 32800,  // the controls dialog
    // Settings > Language / 言語: the desktop's, English, Japanese.
    ID_LANGUAGE_DESKTOP = 32820,
    ID_LANGUAGE_EN = 32821,
    ID_LANGUAGE_JA = 32822,
    ID_RECORDS = 32850,  // the records of the open stage set
    // The game speed: 100 %, then the assist speeds 90, 80 and 70 %.
    ID_SPEED_100 = 32860,
    ID_SPEED_70 = 32863,
    ID_FILE_MRU_FILE1 = 57616,
    ID_FILE_MRU_LAST = 57621,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP = 57670,
};

// Entries of the recent-file list.
inline constexpr int kRecentFileCount = ID_FILE_MRU_LAST - ID_FILE_MRU_FILE1 + 1;

inline constexpr int kFirstCommand = 0x8000;
// The first id wx leaves to programs (wxID_HIGHEST is 5999).
inline constexpr int kWxCommandBase = 6000;

constexpr int WxIdOf(int command) {
    return command - kFirstCommand + kWxCommandBase;
}
constexpr int CommandOfWxId(int id) {
    return id - kWxCommandBase + kFirstCommand;
}
static_assert(WxIdOf(ID_HELP) < 0x7FFF, "every command must fit wx's id range");
