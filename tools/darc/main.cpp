// darc: builds the game's pattern archive from SVG sources and shows what is inside one.
//
//   darc compile MANIFEST PALETTE -o ARCHIVE   rasterise, quantise and write the archive
//   darc dump ARCHIVE                          the patterns as JSON
//   darc sheet ARCHIVE -o PNG [--scale N]      a numbered contact sheet
//   darc scene ARCHIVE -o PNG [--scale N]      a mock play screen
//   darc title ARCHIVE -o PNG [--scale N]      a mock title menu
//   darc pause|ending|intro ARCHIVE -o PNG     the other screens, likewise
//   darc sources MANIFEST                      the source files, one a line (for the build)

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "Compile.h"
#include "DarFile.h"
#include "Manifest.h"
#include "Palette.h"
#include "Render.h"

namespace {

int Usage() {
    std::fputs(
        "usage: darc compile MANIFEST PALETTE -o ARCHIVE\n"
        "       darc dump ARCHIVE\n"
        "       darc sheet|scene|title|pause|ending|intro ARCHIVE -o PNG [--scale N]\n"
        "       darc sources MANIFEST\n",
        stderr);
    return 2;
}

struct Args {
    std::vector<std::string> positional;
    std::string output;
    int scale = 1;
};

bool ParseArgs(int argc, char** argv, Args& a) {
    for (int i = 2; i < argc; ++i) {
        std::string s = argv[i];
        if (s == "-o" && i + 1 < argc) {
            a.output = argv[++i];
        } else if (s == "--scale" && i + 1 < argc) {
            a.scale = std::atoi(argv[++i]);
            if (a.scale < 1 || a.scale > 8) return false;
        } else if (!s.empty() && s[0] == '-') {
            return false;
        } else {
            a.positional.push_back(s);
        }
    }
    return true;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Write beside the target and rename, so an interrupted build never leaves half an archive.
    std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) throw std::runtime_error(tmp + ": cannot write");
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0)
        throw std::runtime_error(path + ": cannot replace");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string cmd = argv[1];
    Args a;
    if (!ParseArgs(argc, argv, a)) return Usage();
    try {
        if (cmd == "compile" && a.positional.size() == 2 && !a.output.empty()) {
            darc::Manifest m = darc::LoadManifest(a.positional[0]);
            darc::Palette p = darc::LoadGimpPalette(a.positional[1]);
            WriteFile(a.output, darc::CompileArchive(m, p));
        } else if (cmd == "dump" && a.positional.size() == 1 && a.output.empty()) {
            std::fputs(darc::DumpJson(darc::LoadDar(a.positional[0])).c_str(), stdout);
        } else if (cmd == "sources" && a.positional.size() == 1) {
            for (const std::string& s : darc::ManifestSources(darc::LoadManifest(a.positional[0])))
                std::printf("%s\n", s.c_str());
        } else if ((cmd == "sheet" || cmd == "scene" || cmd == "title" || cmd == "pause" ||
                    cmd == "ending" || cmd == "intro") &&
                   a.positional.size() == 1 && !a.output.empty()) {
            darc::DarArchive archive = darc::LoadDar(a.positional[0]);
            if (cmd == "sheet") darc::WriteContactSheet(archive, a.output, a.scale);
            if (cmd == "scene") darc::WriteMockScene(archive, a.output, a.scale);
            if (cmd == "title") darc::WriteMockTitle(archive, a.output, a.scale);
            if (cmd == "pause") darc::WriteMockPause(archive, a.output, a.scale);
            if (cmd == "ending") darc::WriteMockEnding(archive, a.output, a.scale);
            if (cmd == "intro") darc::WriteMockIntro(archive, a.output, a.scale);
        } else {
            return Usage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "darc: %s\n", e.what());
        return 1;
    }
    return 0;
}
