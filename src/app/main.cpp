// Entry point of the program.

#include <cstdio>
#include <cstring>
#include <string>

#include "base/Version.h"

namespace {

void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "Usage: quillorvane [OPTION] [STAGEFILE]\n"
                 "A 2D action game: knock the winged balls into every gold of the stage.\n"
                 "\n"
                 "STAGEFILE is a stage set (.qvl) or a single stage (.qmp); without one the\n"
                 "standard stage set stages/std.qvl is opened.\n"
                 "\n"
                 "  --help       show this help and exit\n"
                 "  --version    show the version and exit\n");
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("quillorvane %s\n", QUILLORVANE_VERSION);
            return 0;
        }
        if (argv[i][0] == '-' && argv[i][1] == '-') {
            std::fprintf(stderr, "quillorvane: unknown option '%s'\n", argv[i]);
            PrintUsage(stderr);
            return 2;
        }
    }
    std::fprintf(stderr, "quillorvane: the game window is not built yet in this version\n");
    return 1;
}
