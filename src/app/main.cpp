// Entry point of the program: the options that print and leave, then the wx application.

#include <wx/app.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "app/UiLanguage.h"
#include "base/Translate.h"
#include "base/Version.h"

namespace {

// Goes to stdout when the user asked for help and to stderr after a command line error, so
// redirected output never picks up an error's usage text. The translator must be set before the
// call. The string made by Str() is a temporary that lives until fputs has returned.
void PrintUsage(FILE* out) {
    std::fputs(Tr("Usage: quillorvane [OPTION] [STAGEFILE]\n"
                  "A 2D action game: knock the winged balls into every gold of the stage.\n"
                  "\n"
                  "STAGEFILE is a stage set (.qvl) or a single stage (.qmp); without one the\n"
                  "standard stage set stages/std.qvl is opened.\n"
                  "\n"
                  "  --record FILE             write the run's input (keys and joystick, as\n"
                  "                            the game reads them) to the replay FILE\n"
                  "  --replay FILE             play the run from the replay FILE instead of\n"
                  "                            the keyboard and joystick\n"
                  "  --render-interval-dialog  ask for the rendering interval (logic ticks per\n"
                  "                            drawn frame, 1 to 8) once the game has started\n"
                  "  --try                     try the stage for the stage editor: runs beside\n"
                  "                            an open game, keeps no settings, and ends at\n"
                  "                            the pause menu's title as well as its quit\n"
                  "  --help                    show this help and exit\n"
                  "  --version                 show the version and exit\n"
                  "\n"
                  "Settings are kept in $XDG_CONFIG_HOME/quillorvane/settings.ini.\n")
                   .Str()
                   .c_str(),
               out);
}

}  // namespace

// Exit status: 0 after help or version, 2 for a command line that cannot be used, 1 when there is
// no display, and otherwise what wxEntry returns.
int main(int argc, char** argv) {
    // The language of the desktop, for what is said before the toolkit starts; the toolkit's
    // catalogs take over once it has.
    const UiLanguage language = UiLanguageFromEnvironment();
    // Comes before any text is printed, because the usage and the error messages below already go
    // through the translator.
    SetTranslator(language == UiLanguage::Japanese ? &JapaneseTranslator()
                                                   : &SourceTextTranslator());
    const CommandLine cmd = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // The first check that applies ends the run: when the parser has set showHelp together with an
    // error field, help is printed and the status is 0.
    if (cmd.showHelp) {
        PrintUsage(stdout);
        return 0;
    }
    if (cmd.showVersion) {
        std::printf("quillorvane %s\n", QUILLORVANE_VERSION);
        return 0;
    }
    // The three error cases work alike: the message names the offending argument, the usage
    // follows on stderr, and no application object has been created yet.
    if (!cmd.missingValue.empty()) {
        std::fputs(
            FormatString(Tr("quillorvane: option '%s' needs a file name\n"), cmd.missingValue)
                .c_str(),
            stderr);
        PrintUsage(stderr);
        return 2;
    }
    if (!cmd.unknownOption.empty()) {
        std::fputs(
            FormatString(Tr("quillorvane: unknown option '%s'\n"), cmd.unknownOption).c_str(),
            stderr);
        PrintUsage(stderr);
        return 2;
    }
    if (!cmd.extraArgument.empty()) {
        std::fputs(FormatString(Tr("quillorvane: one stage file at a time: '%s' is one too many\n"),
                                cmd.extraArgument)
                       .c_str(),
                   stderr);
        PrintUsage(stderr);
        return 2;
    }

    // wx sees only the program name: the rest of the command line is the stage file.
    auto* app = new CGameApp();
    // The options must be in the application before wxEntry, which starts it and returns only when
    // the run is over.
    CStartOptions start;
    start.stageFile = cmd.stageFile;
    start.recordFile = cmd.recordFile;
    start.replayFile = cmd.replayFile;
    start.askRenderInterval = cmd.askRenderInterval;
    start.tryRun = cmd.tryRun;
    app->SetStartOptions(start);
    app->SetUiLanguage(language);
    // Makes wxEntry use this object instead of creating one. The toolkit then owns it and deletes
    // it during its cleanup, so app must not be used after wxEntry; NoDisplay below is called on
    // the class for that reason.
    wxApp::SetInstance(app);
    // wxEntry takes the count by reference, so it has to be a variable. It leaves out the closing
    // null: for "quillorvane --replay a.rep" wx gets a count of 1 and just the program name, while
    // the replay file travels in start.
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    const int status = wxEntry(wxArgc, wxArgv);
    // The toolkit could not start: the reason is a display, and it has been said.
    if (CGameApp::NoDisplay()) return 1;
    return status;
}
