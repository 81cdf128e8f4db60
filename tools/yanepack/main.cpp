// yanepack: makes the pack files the game's file reader falls back on ("data.dat" beside the
// folder "data"), optionally with the "YPK1" scrambling, and lists and unpacks them again.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio/YanePack.h"
#include "base/Exceptions.h"
#include "base/Paths.h"
#include "base/Stream.h"
#include "base/Version.h"

namespace {

void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "Usage: yanepack pack -o PACK [--scramble] FILE...\n"
                 "       yanepack list PACK\n"
                 "       yanepack unpack PACK -o DIR [--raw]\n"
                 "       yanepack scramble FILE -o OUT\n"
                 "\n"
                 "pack      writes PACK holding each FILE under its name without folder\n"
                 "          (at most %zu bytes; names differing only in case clash);\n"
                 "          --scramble stores each file with the YPK1 scrambling\n"
                 "list      prints each entry: size, name, and whether it is scrambled\n"
                 "unpack    writes each entry into DIR as the game reads it (unscrambled);\n"
                 "          --raw keeps the bytes as stored\n"
                 "scramble  writes FILE with the YPK1 scrambling to OUT\n",
                 kYanePackMaxNameLength);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "yanepack: %s\n", message.c_str());
    return 1;
}

// Arguments the command cannot work with: exit status 2, as for any other misuse.
int Misuse(const std::string& message) {
    std::fprintf(stderr, "yanepack: %s (see yanepack --help)\n", message.c_str());
    return 2;
}

void WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes) {
    CFile out(path, CFile::modeWrite | CFile::modeCreate);
    out.Write(bytes.data(), bytes.size());
    // Flushed here rather than left to the destructor, so that if it throws, the exception reaches
    // the handlers in main.
    out.Flush();
}

// What follows the command word. Parse fills it without knowing the command, so each command
// checks positional and output for itself. When error is set, parsing stopped early and the other
// fields may be incomplete.
struct Args {
    std::vector<std::string> positional;
    std::string output;
    bool scramble = false;
    bool raw = false;
    std::string error;
};

Args Parse(int argc, char** argv) {
    Args a;
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-o") {
            // Takes the next argument whatever it looks like, so -o --raw names an output called
            // --raw; a second -o replaces the first.
            if (++i >= argc) {
                a.error = "-o needs a path";
                break;
            }
            a.output = argv[i];
        } else if (arg == "--scramble") {
            a.scramble = true;
        } else if (arg == "--raw") {
            a.raw = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            a.error = "unknown option '" + arg + "'";
            break;
        } else {
            a.positional.push_back(arg);
        }
    }
    return a;
}

// All inputs are read, scrambled if asked, and built into one pack in memory before WriteWhole
// opens the output, so an exception up to that point leaves an existing PACK as it was.
int Pack(const Args& a) {
    if (a.output.empty() || a.positional.empty()) return Misuse("pack needs -o PACK and files");
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const std::string& path : a.positional) {
        std::vector<uint8_t> bytes = CFile::ReadAll(path);
        files.emplace_back(GetFileNamePart(path), a.scramble ? Scramble(bytes) : std::move(bytes));
    }
    WriteWhole(a.output, BuildYanePack(files));
    return 0;
}

// Leaves file open on success: List and Unpack go on to read entry data through the same object
// with FindInYanePack.
bool ReadDirectory(const std::string& path, CFile& file, std::vector<YanePackEntry>* entries) {
    file.Open(path, CFile::modeRead);
    return ReadYanePackDirectory(file, entries);
}

int List(const Args& a) {
    if (a.positional.size() != 1) return Misuse("list needs one pack");
    CFile file;
    std::vector<YanePackEntry> entries;
    if (!ReadDirectory(a.positional[0], file, &entries))
        return Fail(a.positional[0] + ": not a pack file, or its directory is cut short");
    for (const YanePackEntry& e : entries) {
        std::vector<uint8_t> data;
        bool readable = FindInYanePack(file, e.name, &data);
        // readable is tested first, so IsScrambled looks only at data that was found. An entry
        // without data is marked and the listing goes on, still ending with status 0.
        std::printf("%10u  %s%s\n", e.size, e.name.c_str(),
                    !readable                               ? "  (data missing)"
                    : IsScrambled(data.data(), data.size()) ? "  (YPK1)"
                                                            : "");
    }
    return 0;
}

// An entry name is written as a file of that name in the folder, and nowhere else.
bool IsSafeFileName(const std::string& name) {
    // The names . and .. hold no separator, so they need their own tests; ../x.wav is caught by
    // the search, while a..b passes. An empty name would leave only the folder's path to write to.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos;
}

int Unpack(const Args& a) {
    if (a.positional.size() != 1 || a.output.empty())
        return Misuse("unpack needs a pack and -o DIR");
    CFile file;
    std::vector<YanePackEntry> entries;
    if (!ReadDirectory(a.positional[0], file, &entries))
        return Fail(a.positional[0] + ": not a pack file, or its directory is cut short");
    // Made only once the pack's directory has been read, so a file that is no pack leaves no empty
    // folder behind.
    if (!EnsureDirectory(a.output)) return Fail(a.output + ": cannot create the folder");
    // Becomes 1 when an entry is skipped for its name or its missing data; the others are still
    // unpacked. A repeated name does not count as a failure.
    int status = 0;
    std::vector<std::string> written;
    for (const YanePackEntry& e : entries) {
        bool shadowed = false;
        // Compared with YanePackNamesEqual rather than ==, so two spellings that the pack treats
        // as one name count as a repeat.
        for (const std::string& w : written) shadowed = shadowed || YanePackNamesEqual(w, e.name);
        if (shadowed) {
            std::fprintf(stderr, "yanepack: skipping a second \"%s\": the game reads the first\n",
                         e.name.c_str());
            continue;
        }
        if (!IsSafeFileName(e.name)) {
            std::fprintf(stderr, "yanepack: skipping an entry named \"%s\"\n", e.name.c_str());
            status = 1;
            continue;
        }
        std::vector<uint8_t> data;
        if (!FindInYanePack(file, e.name, &data)) {
            std::fprintf(stderr, "yanepack: %s: its data lies outside the pack\n", e.name.c_str());
            status = 1;
            continue;
        }
        WriteWhole(AddTrailingBackslash(a.output) + e.name, a.raw ? data : Descramble(data));
        // Noted only after the write has returned, so a name skipped below the repeat test does
        // not hide a later entry.
        written.push_back(e.name);
    }
    return status;
}

int ScrambleFile(const Args& a) {
    if (a.positional.size() != 1 || a.output.empty())
        return Misuse("scramble needs a file and -o OUT");
    // The file is read and scrambled before WriteWhole opens OUT, so FILE and OUT may be the same
    // path.
    WriteWhole(a.output, Scramble(CFile::ReadAll(a.positional[0])));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    std::string command = argv[1];
    // Help and version are answered before Parse runs, so they work even when bad options follow
    // them.
    if (command == "--help" || command == "-h") {
        PrintUsage(stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("yanepack %s\n", QUILLORVANE_VERSION);
        return 0;
    }
    Args a = Parse(argc, argv);
    if (!a.error.empty()) {
        std::fprintf(stderr, "yanepack: %s\n", a.error.c_str());
        PrintUsage(stderr);
        return 2;
    }
    try {
        if (command == "pack") return Pack(a);
        if (command == "list") return List(a);
        if (command == "unpack") return Unpack(a);
        if (command == "scramble") return ScrambleFile(a);
    } catch (const CFileException& e) {
        // With m_lOsError at 0 there is no system error to describe, and strerror(0) would give a
        // success text, hence the fixed words.
        return Fail(e.m_strFileName + ": " +
                    (e.m_lOsError ? std::strerror(e.m_lOsError) : "cannot be read or written"));
    } catch (const CException& e) {
        return Fail(e.GetErrorMessage());
    }
    // Reached only when no command name matched: each command returns from inside the try, and the
    // handlers return too.
    std::fprintf(stderr, "yanepack: unknown command '%s'\n", command.c_str());
    PrintUsage(stderr);
    return 2;
}
