// The stage editor's entry point: the options that print and leave, then the application with
// the files named on the command line.

#include <wx/app.h>

#include <cstdio>
#include <string>
#include <vector>

#include "EditorApp.h"
#include "app/UiLanguage.h"
#include "base/Translate.h"
#include "base/Version.h"

namespace {

void PrintUsage(FILE* out) {
    std::fputs(Tr("Usage: quillorvane-edit [OPTION] [FILE...]\n"
                  "The stage editor of Quillorvane: draw stages, try them in the game, prove\n"
                  "them clearable.\n"
                  "\n"
                  "Each FILE opens in a window of its own: a single stage (.qmp), a stage set\n"
                  "(.qvl), a project file (.qpr), a stage text, or a folder of stage texts with\n"
                  "its project.txt. Without one a new stage is opened.\n"
                  "\n"
                  "  --help     show this help and exit\n"
                  "  --version  show the version and exit\n")
                   .Str()
                   .c_str(),
               out);
}

}  // namespace

int main(int argc, char** argv) {
    // The language of the desktop, for what is said before the toolkit starts; the toolkit's
    // catalogs take over once it has.
    const UiLanguage language = UiLanguageFromEnvironment();
    SetTranslator(language == UiLanguage::Japanese ? &JapaneseTranslator()
                                                   : &SourceTextTranslator());
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("quillorvane-edit %s\n", QUILLORVANE_VERSION);
            return 0;
        }
        if (a.size() > 1 && a[0] == '-' && a != "--") {
            std::fputs(FormatString(Tr("quillorvane-edit: unknown option '%s'\n"), a).c_str(),
                       stderr);
            PrintUsage(stderr);
            return 2;
        }
        if (a != "--") files.push_back(a);
    }
    auto* app = new CEditorApp();
    app->SetFiles(files);
    app->SetUiLanguage(language);
    wxApp::SetInstance(app);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    return wxEntry(wxArgc, wxArgv);
}
