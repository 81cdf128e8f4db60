#pragma once
// What the program makes of its command line, and which kind of stage file a path names.

#include <string>
#include <vector>

// The stage file argument as given. A launcher may hand over the path with its quotes still
// on: when the text is longer than two characters and both its first and its last character
// are double quotes, those two are removed. (Exactly two quotes stay: they are taken as a file
// name.)
std::string StripCommandLineQuotes(const std::string& text);

struct CommandLine {
    bool showHelp = false;
    bool showVersion = false;
    std::string unknownOption;  // the first option we do not know, if any
    std::string missingValue;   // the first option that wants a value and has none
    // The first argument after the stage file that is not an option: one file is played at a
    // time, and two names are never taken for one path with a space in it.
    std::string extraArgument;
    std::string stageFile;   // quotes already stripped; empty: the standard stage set
    std::string recordFile;  // --record FILE: the run's input is written to FILE
    std::string replayFile;  // --replay FILE: the run's input is read from FILE
    // --render-interval-dialog: ask for the rendering interval once the game has started.
    bool askRenderInterval = false;
    // --try: a stage tried from the stage editor (see CStartOptions::tryRun).
    bool tryRun = false;
};
// Options start with "--" (and "-h"); "--record" and "--replay" take the next argument (or
// "--record=FILE"). The first other argument is the stage file; any further one is kept as
// extraArgument (the first of them).
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// The line printed when the program finds no display to open its window on, given the values
// of DISPLAY and WAYLAND_DISPLAY (null or empty when unset): "cannot open a display (DISPLAY and
// WAYLAND_DISPLAY are not set)", or "cannot open display ":99"" naming what was set (both, when
// both are); in the language in use.
std::string NoDisplayMessage(const char* x11Display, const char* waylandDisplay);

// The stage set opened when the command line names none.
std::string GetStandardStageFile();

enum class StageFileKind { StageSet, SingleStage, Unsupported };
// By the extension, the text from the last '.' after the last '/', compared without regard to
// case: ".qvl" is a stage set, ".qmp" a single stage, anything else (or none) unsupported.
StageFileKind GetStageFileKind(const std::string& path);
