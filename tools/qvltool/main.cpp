// qvltool: builds stage files from their text sources, turns them back into text, and shows
// what a stage file holds.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Dump.h"
#include "base/Paths.h"
#include "base/Stream.h"
#include "base/Version.h"
#include "editor/StageText.h"
#include "editor/TileTable.h"
#include "stage/MapDoc.h"
#include "stage/Package.h"
#include "stage/Profile.h"
#include "stage/ProjectDoc.h"
#include "stage/StageSet.h"

namespace {

// Printed to standard output for --help and to standard error after a wrong command line, so it
// has to read well in both places.
const char* kUsage =
    "Usage: qvltool COMMAND ...\n"
    "Builds Quillorvane stage files from text sources and back.\n"
    "\n"
    "  qvltool build-map SRC.txt -o STAGE.qmp   a single stage from its text\n"
    "  qvltool build-set DIR -o SET.qvl         a stage set from DIR/project.txt and the\n"
    "                                           stage texts it names\n"
    "  qvltool unpack FILE -o DIR [--force]     a .qvl or .qmp back to text sources in DIR\n"
    "                                           (existing files are kept unless --force)\n"
    "  qvltool dump FILE                        what a .qmp, .qpr or .qvl holds, as JSON\n"
    "  qvltool --help | --version\n"
    "\n"
    "Exit status: 0 on success, 1 when a file is faulty or cannot be written, 2 for a\n"
    "wrong command line. Faults in text sources are reported as FILE:LINE:COLUMN: message.\n";

// Ends at the LEGEND heading because PrintHelp prints the tile rows right after it.
const char* kFormatHelp =
    "\n"
    "STAGE TEXT (one per stage, UTF-8)\n"
    "  A header of 'key: value' lines, then the line 'grid:' and one line per row of tiles,\n"
    "  top row first, one character per tile (legend below). Blank lines and lines starting\n"
    "  with ';' in the header are ignored. Every key may be left out:\n"
    "    caption: \"text\"      shown when the stage starts (default \"\")\n"
    "    time-limit: N        seconds; 0 or less for no limit (default 0)\n"
    "    spare-flag: yes|no   kept in the file, no effect in the game (default no)\n"
    "    reset-targets: yes|no  golds come back on a retry (default no)\n"
    "    stage-number: N      the stage's place in its set, from 0; -1 for any (default -1)\n"
    "    size: WxH            optional check of the grid's size (needed for empty grids)\n"
    "  All rows are equally long: at most 512 tiles wide, 65535 rows high. One screen is\n"
    "  about 13 tiles wide and 10 rows high; the player walks the bottom row.\n"
    "  Quoted texts take the escapes \\\" \\\\ \\n \\r \\t and \\uXXXX; every character must\n"
    "  have a Shift_JIS form.\n"
    "\n"
    "PROJECT TEXT (DIR/project.txt of a stage set)\n"
    "    lives: N             spare lives at the start, 0 to 65535 (default 2)\n"
    "    ending: \"text\"       the ending screen's text, or 'ending:' followed by lines\n"
    "                         that begin with '|' (one per line of text)\n"
    "    spare-text: \"text\"   kept in the file, no effect in the game\n"
    "    scramble: 0|1|2      how the project entry is scrambled (default 1)\n"
    "    stages:              then one line per stage, in playing order:\n"
    "    FILE [name=\"N.qmp\"] [flag=N] [scramble=0|1|2]\n"
    "  FILE is the stage's text, relative to DIR. The entry name defaults to FILE with the\n"
    "  extension .qmp, the flag to 1, the scramble mode to 1 for the first, third, ...\n"
    "  stage and 2 for the others (0 none, 1 keyed chain, 2 nibble swap).\n"
    "\n"
    "LEGEND\n";

// Returns the exit status for a wrong command line, so main can end with "return Usage(...)". With
// a null problem only the usage text is printed, as when qvltool is run without arguments.
int Usage(const char* problem) {
    if (problem) std::fprintf(stderr, "qvltool: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

// The legend rows are read from the tile table, not written out in the help text, so they follow
// the table when it changes.
void PrintHelp() {
    std::fputs(kUsage, stdout);
    std::fputs(kFormatHelp, stdout);
    for (int i = 0; i < kTileCount; ++i) {
        const TileInfo& e = Tiles()[i];
        std::printf("  %c  %2d  %s\n", e.glyph, e.code, e.meaning);
    }
}

// A failure already described to the user; the command ends with status 1.
struct Failed {};

// Turns an exception into text for the user. The stage-number case is picked out by its dynamic
// type, so callers must catch by reference; a sliced copy would lose it.
std::string ErrorText(const CException& e) {
    if (const auto* misplaced = dynamic_cast<const CStageNumberException*>(&e))
        return "stage " + std::to_string(misplaced->m_nIndex) +
               " (counted from 0) has stage-number " + std::to_string(misplaced->m_nStored) +
               ": the game refuses the set";
    std::string text = e.GetErrorMessage();
    // An exception without a message of its own is reported as a damaged package, so the user does
    // not get an empty reason.
    if (text.empty())
        text =
            "damaged stage-set package (bad header, missing entry, or a directory or entry "
            "past the end of the file)";
    return text;
}

// Prints the message once and unwinds to main, which returns 1. Failed is neither a CException nor
// a std::runtime_error, so the handlers in Unpack and Dump let it pass and nothing is reported
// twice. Being noreturn, it also lets the functions below end in a catch block without a return
// value.
[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "qvltool: %s\n", message.c_str());
    throw Failed{};
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    try {
        return CFile::ReadAll(path);
    } catch (const CException& e) {
        Fail(ErrorText(e));
    }
}

// The bytes become the string unchanged, with no conversion of line ends or encoding. A read
// failure ends in Fail, not in a TextError.
std::string ReadText(const std::string& path) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteOutput(const std::string& path, const void* data, size_t size) {
    std::string error;
    if (!ReplaceFileAtomically(path, data, size, &error)) Fail(error);
}

// The path is used twice: to read the file, and by the parser, whose messages are shown as they
// come, without a file name added here.
CRefPtr<CQuilEditDoc> LoadStageText(const std::string& path) {
    try {
        return ParseStageText(ReadText(path), path);
    } catch (const TextError& e) {
        Fail(e.what());
    }
}

// A single stage is written as the plain map document, without the packing that BuildSet gives its
// entries. Unpack relies on this when it looks for the map signature at the start of a file.
int BuildMap(const std::string& source, const std::string& output) {
    CRefPtr<CQuilEditDoc> doc = LoadStageText(source);
    std::vector<uint8_t> bytes = StoreMapDocument(*doc);
    WriteOutput(output, bytes.data(), bytes.size());
    return 0;
}

// The escape byte is chosen from the data being packed, so it has to be worked out anew for each
// entry. UnpackedEntry is the reverse step.
std::vector<uint8_t> Packed(const std::vector<uint8_t>& plain, uint16_t mode) {
    return PackStream(plain.data(), plain.size(), ChooseEscapeByte(plain.data(), plain.size()),
                      mode);
}

// Every source is read and parsed before the one write at the end, so a fault in any stage text
// leaves an existing output file as it was.
int BuildSet(const std::string& dir, const std::string& output) {
    std::string projectPath = AddTrailingBackslash(dir) + "project.txt";
    ProjectSource source;
    try {
        source = ParseProjectText(ReadText(projectPath), projectPath);
    } catch (const TextError& e) {
        Fail(e.what());
    }
    CQuilPrjDoc project = ProjectOfSource(source);

    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> entries;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> maps;
    for (size_t i = 0; i < source.stages.size(); ++i) {
        const StageSource& s = source.stages[i];
        std::string path = AddTrailingBackslash(dir) + s.file;
        CRefPtr<CQuilEditDoc> doc = LoadStageText(path);
        // A negative stage-number fits any place, and testing for it first keeps the cast from
        // turning -1 into a huge index. A text with stage-number 3 listed first (i = 0) gets the
        // warning, but the set is still built and the exit status stays 0.
        if (doc->m_nStageNumber >= 0 && static_cast<size_t>(doc->m_nStageNumber) != i)
            std::fprintf(stderr,
                         "qvltool: warning: %s: stage-number %d, but it is stage %zu of the set "
                         "(counted from 0): the game will refuse to play it\n",
                         path.c_str(), doc->m_nStageNumber, i);
        // The entry id comes from the place in the list, not from the stage-number in the text.
        // Unpack finds the stages again with the same sum.
        maps.emplace_back(kStageEntryBase + static_cast<uint32_t>(i),
                          Packed(StoreMapDocument(*doc), s.mode));
    }
    entries.emplace_back(kProjectEntryId, Packed(StoreProjectDocument(project), source.mode));
    for (auto& m : maps) entries.push_back(std::move(m));
    std::vector<uint8_t> bytes = BuildPackage(entries);
    WriteOutput(output, bytes.data(), bytes.size());
    return 0;
}

// Without force an existing file ends the command through Fail. Unpack uses this for each file it
// writes, while the build commands replace their output without asking.
void WriteSource(const std::string& path, const std::string& text, bool force) {
    if (!force && std::filesystem::exists(path))
        Fail(path + ": already exists (use --force to replace it)");
    WriteOutput(path, text.data(), text.size());
}

// A stage's text file name made from its entry name when that is a plain "NAME.qmp", so the
// default name rule gives the same entry name back.
std::string SourceNameFor(const std::string& entryName, std::set<std::string>& used) {
    // "cave.qmp" gives the stem "cave". A name of four characters or fewer has no room for a stem
    // and leaves it empty.
    std::string stem = entryName.size() > 4 ? entryName.substr(0, entryName.size() - 4) : "";
    bool plain = entryName.size() > 4 && entryName.compare(entryName.size() - 4, 4, ".qmp") == 0 &&
                 !stem.empty() && stem[0] != '.' && stem != "project";
    // Only letters, digits, '-', '_' and '.' may go into a file name. An entry called "a/b.qmp" is
    // therefore not plain, and its name cannot lead outside the target folder.
    for (char c : stem)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            plain = false;
    // Names are compared in lower case, so "Cave.qmp" and "cave.qmp" do not end up as one file on
    // a file system that ignores case.
    std::string lower;
    for (char c : stem) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // An empty result tells the caller to make up a name. "Project" is refused here too, since its
    // text would clash with project.txt.
    if (!plain || lower == "project" || used.count(lower)) return {};
    used.insert(lower);
    return stem + ".txt";
}

// The scramble mode is taken from the packed header, because the unpacked bytes no longer show it.
// Unpack puts it into the project text, so a rebuilt set uses the same mode for the entry. A null
// mode skips that step.
std::vector<uint8_t> UnpackedEntry(CPackageReader& package, uint32_t id, uint16_t* mode) {
    CMemFile packed, plain;
    package.ReadEntry(id, &packed);
    if (mode) *mode = ReadPackedStreamHeader(packed.Data(), packed.Size()).mode;
    UnpackStream(&plain, &packed);
    return plain.Detach();
}

int Unpack(const std::string& file, const std::string& dir, bool force) {
    std::vector<uint8_t> bytes = ReadBytes(file);
    if (!EnsureDirectory(dir)) Fail(dir + ": cannot create the folder");
    std::string base = AddTrailingBackslash(dir);
    try {
        // The content decides, not the extension: a file that starts with these seven bytes is a
        // single stage, and anything else is opened as a package. The size is tested first so that
        // memcmp does not read past a short file.
        if (bytes.size() >= 7 && std::memcmp(bytes.data(), "QUILMAP", 7) == 0) {
            CMemFile in(bytes.data(), bytes.size());
            CRefPtr<CQuilEditDoc> doc;
            LoadMapDocument(in, doc);
            WriteSource(base + ReplaceExtension(GetFileNamePart(file), ".txt"),
                        FormatStageText(*doc), force);
            return 0;
        }
        // The image is declared before the reader, so it is destroyed after it.
        CMemFile image(bytes.data(), bytes.size());
        CPackageReader package;
        package.Open(&image);
        ProjectSource source;
        std::vector<uint8_t> projectBytes = UnpackedEntry(package, kProjectEntryId, &source.mode);
        CQuilPrjDoc project;
        {
            CMemFile in(projectBytes.data(), projectBytes.size());
            CArchive ar(in, CArchive::load);
            project.Serialize(ar);
        }
        source.lives = project.m_nLives;
        source.endingText = project.m_strEndingText;
        source.spareText = project.m_strSpareText;

        // Read everything first, so a damaged stage writes nothing at all.
        std::set<std::string> used;
        std::vector<std::string> texts;
        for (int i = 0; i < project.GetStageCount(); ++i) {
            StageSource s;
            s.name = project.m_entries[i].name;
            s.flag = project.m_entries[i].flag;
            std::vector<uint8_t> map =
                UnpackedEntry(package, kStageEntryBase + static_cast<uint32_t>(i), &s.mode);
            CMemFile in(map.data(), map.size());
            CRefPtr<CQuilEditDoc> doc;
            LoadMapDocument(in, doc);
            s.file = SourceNameFor(s.name, used);
            // Numbering starts at the stage's place counted from 1: the third stage (i = 2) tries
            // "stage-003", then "stage-004", until a name is free. The name goes into the same set
            // as the plain ones, so a later entry really called "stage-003.qmp" is numbered in its
            // turn.
            for (int n = i + 1; s.file.empty(); ++n) {
                char numbered[32];
                std::snprintf(numbered, sizeof numbered, "stage-%03d", n);
                if (used.insert(numbered).second) s.file = std::string(numbered) + ".txt";
            }
            texts.push_back(FormatStageText(*doc));
            // Texts and stages grow together, one each per pass, because the write loop below
            // pairs them by index.
            source.stages.push_back(std::move(s));
        }
        WriteSource(base + "project.txt", FormatProjectText(source), force);
        for (size_t i = 0; i < texts.size(); ++i)
            WriteSource(base + source.stages[i].file, texts[i], force);
        return 0;
    } catch (const CException& e) {
        Fail(file + ": " + ErrorText(e));
    }
}

// The JSON is complete before any of it is printed, so a file that cannot be decoded leaves
// standard output empty.
int Dump(const std::string& file) {
    std::vector<uint8_t> bytes = ReadBytes(file);
    std::string json;
    try {
        json = DumpStageFile(bytes);
    } catch (const CException& e) {
        Fail(file + ": " + ErrorText(e));
    } catch (const std::runtime_error& e) {
        Fail(file + ": " + e.what());
    }
    json += '\n';
    // The flush is part of the check: fwrite may only have filled the buffer, and a full disk
    // would then show up no earlier than here.
    if (std::fwrite(json.data(), 1, json.size(), stdout) != json.size() || std::fflush(stdout) != 0)
        Fail("cannot write the output");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage(nullptr);
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
        PrintHelp();
        return 0;
    }
    if (command == "--version") {
        std::printf("qvltool %s\n", QUILLORVANE_VERSION);
        return 0;
    }

    // Options and operands may come in any order after the command. When -o is given more than
    // once, the last one counts.
    std::vector<std::string> operands;
    std::string output;
    bool force = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "-o") {
            if (i + 1 >= args.size()) return Usage("-o needs a path");
            // The next argument is taken as the path whatever it looks like, even when it starts
            // with '-'.
            output = args[++i];
        } else if (args[i] == "--force" || args[i] == "-f") {
            force = true;
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            // A lone "-" is not an option and counts as an operand. The temporary string lives
            // until Usage has returned, so its c_str() stays valid for the call.
            return Usage(("unknown option " + args[i]).c_str());
        } else {
            operands.push_back(args[i]);
        }
    }
    try {
        if (command == "dump") {
            if (operands.size() != 1 || !output.empty()) return Usage("dump takes one FILE");
            return Dump(operands[0]);
        }
        if (command == "build-map" || command == "build-set" || command == "unpack") {
            // An empty output stands for a missing -o, so an empty path given with -o is refused
            // as well. The force flag goes to Unpack alone.
            if (operands.size() != 1 || output.empty())
                return Usage((command + " takes one source and -o OUTPUT").c_str());
            if (command == "build-map") return BuildMap(operands[0], output);
            if (command == "build-set") return BuildSet(operands[0], output);
            return Unpack(operands[0], output, force);
        }
    } catch (const Failed&) {
        // Fail has already printed the message, so only the status is left to set.
        return 1;
    }
    return Usage(("unknown command " + command).c_str());
}
