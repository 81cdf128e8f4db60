// patpng: chosen patterns of a pattern archive as PNG pictures with real transparency.
//
//   patpng patterns ARCHIVE -o DIR [--scale N] NUMBER:NAME...
//       each pattern as DIR/NAME.png (NAME of letters, digits, '-' and '_'), enlarged N times
//   patpng ball ARCHIVE -o PNG [--left] [--wing N] [--scale N | --size S]
//       the winged ball as the play field draws it (facing right unless --left, wing frame N),
//       cropped to its visible pixels, enlarged N times or fitted into an S × S square

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "DarFile.h"
#include "PatPng.h"

namespace {

int Usage() {
    std::fputs(
        "usage: patpng patterns ARCHIVE -o DIR [--scale N] NUMBER:NAME...\n"
        "       patpng ball ARCHIVE -o PNG [--left] [--wing N] [--scale N | --size S]\n",
        stderr);
    return 2;
}

// A whole number in [low, high], or -1.
int ParseNumber(const std::string& s, int low, int high) {
    if (s.empty() || s.size() > 6) return -1;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v >= low && v <= high ? v : -1;
}

// Names become file names, so they are kept to a safe alphabet.
bool IsSafeName(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

struct Args {
    std::string command, archive, output;
    std::vector<std::string> requests;
    int scale = 1, size = 0, wing = 0;
    bool left = false;
};

bool ParseArgs(int argc, char** argv, Args& a) {
    if (argc < 3) return false;
    a.command = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string s = argv[i];
        bool hasValue = i + 1 < argc;
        if (s == "-o" && hasValue) {
            a.output = argv[++i];
        } else if (s == "--scale" && hasValue) {
            if ((a.scale = ParseNumber(argv[++i], 1, 8)) < 0) return false;
        } else if (s == "--size" && hasValue) {
            if ((a.size = ParseNumber(argv[++i], 1, 1024)) < 0) return false;
        } else if (s == "--wing" && hasValue) {
            if ((a.wing = ParseNumber(argv[++i], 0, 4)) < 0) return false;
        } else if (s == "--left") {
            a.left = true;
        } else if (!s.empty() && s[0] == '-') {
            return false;
        } else if (a.archive.empty()) {
            a.archive = s;
        } else {
            a.requests.push_back(s);
        }
    }
    return !a.archive.empty() && !a.output.empty();
}

}  // namespace

int main(int argc, char** argv) {
    Args a;
    if (!ParseArgs(argc, argv, a)) return Usage();
    try {
        if (a.command == "patterns" && !a.requests.empty() && a.size == 0 && !a.left && a.wing == 0) {
            // Check every request before reading anything, so a typo costs no half-done folder.
            std::vector<std::pair<int, std::string>> wanted;
            for (const std::string& request : a.requests) {
                size_t colon = request.find(':');
                int number =
                    colon == std::string::npos ? -1 : ParseNumber(request.substr(0, colon), 0, 65535);
                std::string name = colon == std::string::npos ? "" : request.substr(colon + 1);
                if (number < 0 || !IsSafeName(name)) {
                    std::fprintf(stderr, "patpng: '%s' is not NUMBER:NAME\n", request.c_str());
                    return 2;
                }
                wanted.emplace_back(number, name);
            }
            darc::DarArchive archive = darc::LoadDar(a.archive);
            for (const auto& [number, name] : wanted) {
                patpng::Picture p = patpng::PatternPicture(archive, number);
                patpng::WritePng(patpng::Enlarge(p, a.scale), a.output + "/" + name + ".png");
            }
        } else if (a.command == "ball" && a.requests.empty() && !(a.size && a.scale != 1)) {
            darc::DarArchive archive = darc::LoadDar(a.archive);
            patpng::Picture p = patpng::WingedBall(archive, !a.left, a.wing);
            p = a.size ? patpng::FitSquare(p, a.size) : patpng::Enlarge(p, a.scale);
            patpng::WritePng(p, a.output);
        } else {
            return Usage();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "patpng: %s\n", e.what());
        return 1;
    }
    return 0;
}
