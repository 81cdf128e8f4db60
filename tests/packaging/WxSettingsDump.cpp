// Prints a settings file as the game's wx configuration reader sees it, one line per entry:
// "/Group/key=value", groups and entries in file order, values exactly as Read() returns them
// (with its default expansion of environment variables). The packaging tests use it to check
// what install-wave-music.sh leaves behind without trusting their own reading of the format.

#include <wx/fileconf.h>
#include <wx/init.h>

#include <cstdio>
#include <vector>

namespace {

void Dump(wxFileConfig& config, const wxString& path) {
    config.SetPath(path);
    wxString name;
    long index = 0;
    for (bool more = config.GetFirstEntry(name, index); more;
         more = config.GetNextEntry(name, index)) {
        wxString value;
        config.Read(name, &value);
        wxString full = (path == "/" ? wxString() : path) + "/" + name + "=" + value;
        std::printf("%s\n", full.utf8_str().data());
    }
    std::vector<wxString> groups;
    index = 0;
    for (bool more = config.GetFirstGroup(name, index); more;
         more = config.GetNextGroup(name, index))
        groups.push_back(name);
    for (const wxString& group : groups) {
        Dump(config, (path == "/" ? wxString() : path) + "/" + group);
        config.SetPath(path);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: wx_settings_dump SETTINGS.ini\n");
        return 2;
    }
    wxInitializer init;
    if (!init.IsOk()) return 1;
    wxFileConfig config(wxEmptyString, wxEmptyString, wxString::FromUTF8(argv[1]), wxEmptyString,
                        wxCONFIG_USE_LOCAL_FILE);
    Dump(config, "/");
    return 0;
}
