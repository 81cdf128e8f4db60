/*
 * Reads the argument list in one pass from left to right into a CommandLine, and offers helpers
 * for the stage file path and for the message about a missing display. Parsing reports trouble
 * only through fields of the result, keeping the first unknown option, missing value and extra
 * argument rather than the last. It neither opens nor checks the files named.
 */
#include "app/CommandLine.h"

#include "base/Paths.h"
#include "base/Translate.h"

std::string StripCommandLineQuotes(const std::string& text) {
    if (text.size() > 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    bool haveFile = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string* value = nullptr;
        std::string name = a;
        // A value may be joined on: "--record=a.dat" gives the name "--record" and the value
        // "a.dat". The options without a value are compared with the whole argument, so "--try=1"
        // ends up as an unknown option.
        const size_t eq = a.find('=');
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) name = a.substr(0, eq);
        if (name == "--record") value = &result.recordFile;
        if (name == "--replay") value = &result.replayFile;
        if (value) {
            // Taking the next argument also moves the loop past it, so it is not read again as an
            // option or a stage file.
            if (eq != std::string::npos) {
                *value = a.substr(eq + 1);
            } else if (i + 1 < args.size()) {
                *value = args[++i];
            }
            if (value->empty() && result.missingValue.empty()) result.missingValue = name;
        } else if (a == "--help" || a == "-h") {
            result.showHelp = true;
        } else if (a == "--version") {
            result.showVersion = true;
        } else if (a == "--render-interval-dialog") {
            result.askRenderInterval = true;
        } else if (a == "--try") {
            result.tryRun = true;
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            if (result.unknownOption.empty()) result.unknownOption = a;
        } else if (!haveFile) {
            // An empty first argument still takes the stage file's place, which is why haveFile is
            // kept apart from the text.
            result.stageFile = StripCommandLineQuotes(a);
            haveFile = true;
        } else if (result.extraArgument.empty()) {
            result.extraArgument = a;
        }
    }
    return result;
}

std::string NoDisplayMessage(const char* x11Display, const char* waylandDisplay) {
    const bool x11 = x11Display && *x11Display;
    const bool wayland = waylandDisplay && *waylandDisplay;
    if (!x11 && !wayland)
        return Tr("cannot open a display (DISPLAY and WAYLAND_DISPLAY are not set)");
    const auto quoted = [](const char* name) { return std::string("\"") + name + "\""; };
    std::string names;
    if (x11 && wayland)
        // TRANSLATORS: the two displays tried, the Wayland one first.
        names = FormatString(Tr("%s or %s"), quoted(waylandDisplay), quoted(x11Display));
    else
        names = quoted(x11 ? x11Display : waylandDisplay);
    return FormatString(Tr("cannot open display %s"), names);
}

std::string GetStandardStageFile() {
    return GetDataRootDirectory() + "stages/std.qvl";
}

StageFileKind GetStageFileKind(const std::string& path) {
    // A dot before the last slash belongs to a directory: "sets.v2/std" has no extension, while
    // "sets.v2/STD.QVL" gives ".QVL", lowered to ".qvl" below.
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    std::string ext;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        ext = path.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (ext == ".qvl") return StageFileKind::StageSet;
    if (ext == ".qmp") return StageFileKind::SingleStage;
    return StageFileKind::Unsupported;
}
