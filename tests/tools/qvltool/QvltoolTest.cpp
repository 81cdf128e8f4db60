/*
 * Runs qvltool as a separate process and checks its exit status, its standard output and its error
 * text. The tests write their input into a temporary folder, pass it to the program through Run,
 * and compare the result with expected JSON or with the start of a message. The round-trip tests
 * build a binary from text, unpack it, build it again and require equal bytes. The environment
 * must name the program in QVLTOOL, and the test of the standard set also needs QV_BUILD_DIR with
 * that set already built. Status 1 stands for bad input and 2 for a bad command line.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "StageFixtures.h"
#include "base/Crc32.h"
#include "stage/MapDoc.h"
#include "stage/Messages.h"

using fixtures::Bytes;
using fixtures::MapHeader;

namespace {

// A status of -1 means the command did not exit normally, so it matches none of the codes the
// tests expect.
struct Result {
    int status = -1;
    std::string out, err;
};

// Makes one shell word of any text. A single quote cannot be escaped inside single quotes, so it
// closes them, adds an escaped quote and opens them again: it's becomes 'it'\''s'. An empty string
// becomes '' and still counts as an argument.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class Qvltool : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so each test gets its own folder, while
    // the runs within one test share it.
    CTempFolder dir{"qv-tools"};

    Result Run(const std::vector<std::string>& args) {
        const char* tool = std::getenv("QVLTOOL");
        // ASSERT_TRUE cannot be used in a function that returns a value. The test is marked as
        // failed here, and the plain program name below avoids building a string from null.
        EXPECT_TRUE(tool) << "QVLTOOL names the program under test";
        std::string cmd = Quote(tool ? tool : "qvltool");
        for (const auto& a : args) cmd += " " + Quote(a);
        // Both streams go to fixed files that the next run overwrites, so they are read into the
        // Result before returning.
        cmd += " >" + Quote(dir.File(".out")) + " 2>" + Quote(dir.File(".err"));
        int rc = std::system(cmd.c_str());
        Result r;
        // system returns a wait status, not the exit code, and WEXITSTATUS has a meaning only when
        // WIFEXITED is true.
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.out = fixtures::ReadText(dir.File(".out"));
        r.err = fixtures::ReadText(dir.File(".err"));
        return r;
    }
    // Maps and projects are both dumped under the default name file.bin, so the tool has to
    // recognise the kind from the bytes and not from the extension.
    Result Dump(const std::vector<uint8_t>& bytes, const std::string& name = "file.bin") {
        fixtures::WriteFile(dir.File(name), bytes);
        return Run({"dump", dir.File(name)});
    }
    // Returns the full path, ready to be passed as an argument.
    std::string Text(const std::string& name, const std::string& text) {
        fixtures::WriteFile(dir.File(name), text);
        return dir.File(name);
    }
    std::vector<uint8_t> Bin(const std::string& name) {
        std::string t = fixtures::ReadText(dir.File(name));
        return std::vector<uint8_t>(t.begin(), t.end());
    }
};

// Builds the exact line expected from the tool, with its key order and final newline. The caption
// must already be escaped for JSON, rest holds the four settings, and cells is an array of rows.
std::string MapJson(unsigned version, int width, int height, const std::string& caption,
                    const std::string& rest, const std::string& cells) {
    return "{\"kind\":\"map\",\"version\":" + std::to_string(version) +
           ",\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
           ",\"caption\":\"" + caption + "\"," + rest + ",\"cells\":" + cells + "}\n";
}
// The settings expected for a map that gives none of its own; a stage number of -1 is the value
// for no number set.
const std::string kDefaults =
    "\"timeLimit\":0,\"spareFlag\":false,\"resetTargets\":false,\"stageNumber\":-1";

TEST_F(Qvltool, DumpsMapsOfEveryVersion) {
    // Six cells at width 3 must come out as two rows of three. 46 is the highest tile code
    // accepted; 47 is refused in a later test.
    auto v1 = MapHeader(1, 3, 2).Raw({0, 16, 17, 18, 29, 46}).v;
    Result r = Dump(v1);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, MapJson(1, 3, 2, "", kDefaults, "[[0,16,17],[18,29,46]]"));
    EXPECT_EQ(r.err, "");

    // Texts are decoded from Shift_JIS and escaped for JSON.
    auto v4 = fixtures::Map4(1, 1, 46, "\x82\xA0\"q\"\\\n", -7, 1, 0, 3);
    r = Dump(v4);
    EXPECT_EQ(r.status, 0) << r.err;
    // The expected text is escaped twice, once for JSON and once for C++. The bytes 82 A0 are one
    // Shift_JIS character, and the quotes, the backslash and the line feed each become a
    // two-character escape.
    EXPECT_EQ(r.out, MapJson(4, 1, 1, "あ\\\"q\\\"\\\\\\n",
                             "\"timeLimit\":-7,\"spareFlag\":true,\"resetTargets\":false,"
                             "\"stageNumber\":3",
                             "[[46]]"));

    // FF FE FF marks a UTF-16 text, and the 02 after it counts characters, not bytes. B9 30 is
    // U+30B9 with the low byte first. A map of 0 x 0 has no rows, so its cells are an empty array.
    auto utf16 =
        MapHeader(2, 0, 0).Raw({0xFF, 0xFE, 0xFF, 0x02, 0xB9, 0x30, 'A', 0}).U32(0).U8(0).U8(0).v;
    r = Dump(utf16);
    EXPECT_EQ(r.out, MapJson(2, 0, 0, "スA", kDefaults, "[]"));
}

TEST_F(Qvltool, DumpsTheWidestMapAndRefusesWiderOnes) {
    // The limit is tested from both sides: 512 columns dump in full, and 513 are refused below.
    Result wide = Dump(fixtures::Map4(512, 1, 0));
    EXPECT_EQ(wide.status, 0) << wide.err;
    std::string row = "[0";
    for (int i = 1; i < 512; ++i) row += ",0";
    EXPECT_EQ(wide.out, MapJson(4, 512, 1, "", kDefaults, "[" + row + "]]"));

    // Each file goes one step wrong: a column too many, a tile code just past 46, and fifty bytes
    // where the 10 x 10 cells alone need a hundred.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } faults[] = {
        {"width 513", fixtures::Map4(513, 1, 0)},
        {"cell 47", fixtures::Map4(2, 1, 47)},
        {"truncated", MapHeader(4, 10, 10).Fill(50, 0).v},
    };
    for (const auto& c : faults) {
        Result r = Dump(c.bytes, "bad.qmp");
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(r.err.rfind("qvltool: " + dir.File("bad.qmp") + ": ", 0), 0u) << c.what << r.err;
        // The message about an unknown format is kept for a wrong version number. These files
        // carry the valid version 4, so it must not appear.
        EXPECT_EQ(r.err.find(kUnknownFormatMessage), std::string::npos) << c.what;
    }
}

TEST_F(Qvltool, TheVersionFaultShowsTheVersionMessageFirst) {
    // Version 5 is one above the newest that the other tests dump.
    Result r = Dump(MapHeader(5, 1, 1).U8(0).v);
    EXPECT_EQ(r.status, 1);
    size_t message = r.err.find(kUnknownFormatMessage);
    size_t error = r.err.find("ファイルの形式が正しくありません。");
    // Both texts must be found before they are compared: npos is the largest value, so a missing
    // error text would otherwise pass as coming later.
    ASSERT_NE(message, std::string::npos) << r.err;
    ASSERT_NE(error, std::string::npos) << r.err;
    EXPECT_LT(message, error);
}

TEST_F(Qvltool, DumpsProjects) {
    Result empty = Dump(fixtures::Project4({}));
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out,
              "{\"kind\":\"project\",\"version\":4,\"lives\":2,\"endingText\":\"\","
              "\"spareText\":\"\",\"entries\":[]}\n");

    // The fields are the signature, the version, the number of entries, a name and a flag byte for
    // each entry, the lives and two texts. The flag is signed, so 0x80 reads as -128, while lives
    // are unsigned and 65535 stays as it is. The second name starts with a two-byte character
    // whose second byte is an ASCII X.
    auto bytes = Bytes()
                     .Text("QUILPRJ")
                     .U16(3)
                     .U16(2)
                     .Str("a.qmp")
                     .U8(0x80)
                     .Str("\x83X.qmp")
                     .U8(1)
                     .U16(65535)
                     .Str("end\r\nline")
                     .Str("x")
                     .v;
    Result r = Dump(bytes);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "{\"kind\":\"project\",\"version\":3,\"lives\":65535,\"endingText\":\"end\\r\\nline\","
        "\"spareText\":\"x\",\"entries\":[{\"name\":\"a.qmp\",\"flag\":-128},"
        "{\"name\":\"ス.qmp\",\"flag\":1}]}\n");

    // A version 1 project ends after its entries, so the lives of 2 and the empty texts in the
    // dump are filled in by the reader.
    Result v1 = Dump(Bytes().Text("QUILPRJ").U16(1).U16(1).Str("s").U8(2).v);
    EXPECT_EQ(v1.out,
              "{\"kind\":\"project\",\"version\":1,\"lives\":2,\"endingText\":\"\","
              "\"spareText\":\"\",\"entries\":[{\"name\":\"s\",\"flag\":2}]}\n");
}

TEST_F(Qvltool, DumpsStageSets) {
    auto project = fixtures::Project4({"one.qmp"}, 4, "fin");
    auto map = MapHeader(1, 2, 1).Raw({1, 16}).v;
    auto set = fixtures::StageSet(project, {map});
    Result r = Dump(set, "set.qvl");
    ASSERT_EQ(r.status, 0) << r.err;
    char crc[16];
    // The checksum covers the whole file and is printed as eight upper-case hex digits, with
    // leading zeros where needed.
    std::snprintf(crc, sizeof crc, "%08X", Crc32(set.data(), set.size()));
    // The table starts at byte 64 with 16 bytes an entry, and an entry's size is at its byte 4:
    // bytes 68 and 69 for entry 0, 84 and 85 for entry 1. The two low bytes are enough for entries
    // this small.
    auto size = [&](int i) {
        return std::to_string(set[64 + 16 * i + 4] | (set[64 + 16 * i + 5] << 8));
    };
    // Offsets count from the start of the data, so the project is at 0 and the stage follows at
    // the project's size.
    std::string expect = std::string("{\"kind\":\"stageset\",\"crc32\":\"") + crc +
                         "\",\"entries\":[{\"id\":0,\"size\":" + size(0) +
                         ",\"offset\":0},{\"id\":4096,\"size\":" + size(1) +
                         ",\"offset\":" + size(0) +
                         "}],\"project\":{\"kind\":\"project\",\"version\":4,\"lives\":4,"
                         "\"endingText\":\"fin\",\"spareText\":\"\",\"entries\":[{\"name\":"
                         "\"one.qmp\",\"flag\":1}]},\"stages\":[" +
                         MapJson(1, 2, 1, "", kDefaults, "[[1,16]]");
    expect.pop_back();  // the map's line end
    EXPECT_EQ(r.out, expect + "]}\n");

    // What the game refuses to open does not dump either.
    auto two = fixtures::Project4({"one", "two"});
    // The first set names two stages but holds one, the second lacks its last byte, and in the
    // third the stage at index 1 carries number 5.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* says;
    } refused[] = {
        {"a stage the package lacks", fixtures::StageSet(two, {map}), "damaged stage-set package"},
        {"cut short", std::vector<uint8_t>(set.begin(), set.end() - 1),
         "damaged stage-set package"},
        {"a stage claiming another place",
         fixtures::StageSet(two,
                            {fixtures::Map4(2, 1, 0), fixtures::Map4(2, 1, 0, "", 0, 0, 0, 5)}),
         "stage 1 (counted from 0) has stage-number 5"},
    };
    for (const auto& c : refused) {
        Result bad = Dump(c.bytes, "bad.qvl");
        EXPECT_EQ(bad.status, 1) << c.what;
        EXPECT_EQ(bad.out, "") << c.what;
        EXPECT_NE(bad.err.find(c.says), std::string::npos) << c.what << ": " << bad.err;
    }
}

TEST_F(Qvltool, ReportsFaultsInStageTextsByLineAndColumn) {
    // Columns count characters, not bytes. In the third case the opening quote is at 10 and the
    // Japanese letter at 11, so the missing end is reported at 12, although the letter takes three
    // bytes in UTF-8. Something missing at the end of the text is reported on the line after the
    // last one.
    struct Case {
        std::string text;
        std::string where;  // "line:column: message"
    } cases[] = {
        {"grid:\n..Z.\n", "2:3: unknown tile 'Z'"},
        {"grid:\n.. .\n", "2:3: unknown tile a blank"},
        {"caption: \"あ\n", "1:12: unterminated string"},
        {"caption: あ\n", "1:10: expected a quoted text"},
        {"caption: \"\\q\"\n", "1:11: unknown escape \\q"},
        {"caption: \"😀\"\n", "1:10: caption: character U+1F600 has no Shift_JIS"},
        {"caption: \"\\uF7EEA\"\n", "1:10: caption: a raw byte here would join"},
        {"time-limit: 12a\ngrid:\n", "1:15: expected a whole number"},
        {"time-limit: 3000000000\ngrid:\n", "1:13: number out of range"},
        {"spare-flag: maybe\ngrid:\n", "1:13: expected yes or no"},
        {"colour: red\ngrid:\n", "1:1: unknown key 'colour'"},
        {"  time-limit: 1\ntime-limit: 2\ngrid:\n", "2:1: 'time-limit' is given twice"},
        {"just words\n", "1:1: expected 'key: value'"},
        {"caption: \"x\"\n", "2:1: missing 'grid:' line"},
        {"grid:\n....\n...\n", "3:4: row has 3 tiles, expected 4 (as the first row)"},
        {"size: 4x2\ngrid:\n....\n", "4:1: the grid has 1 rows, 'size' says 2"},
        {"size: 3x1\ngrid:\n....\n", "3:4: row has 4 tiles, expected 3 (from 'size')"},
        {"size: 513x1\ngrid:\n", "1:7: a stage is at most 512 columns wide"},
        {"size: 4by2\ngrid:\n", "1:7: expected WIDTHxHEIGHT"},
        {"grid:\n" + std::string(513, '.') + "\n", "2:513: a stage is at most 512 columns wide"},
    };
    for (const auto& c : cases) {
        std::string path = Text("s.txt", c.text);
        Result r = Run({"build-map", path, "-o", dir.File("s.qmp")});
        EXPECT_EQ(r.status, 1) << c.text;
        // The expected text is only the start of the message, so the wording after it is free to
        // vary.
        EXPECT_EQ(r.err.rfind("qvltool: " + path + ":" + c.where, 0), 0u) << c.text << "\n"
                                                                          << r.err;
        // A refused text must leave no output behind. The cases share one folder, so a file left
        // by an earlier case would fail the later ones too.
        EXPECT_FALSE(std::filesystem::exists(dir.File("s.qmp"))) << c.text;
    }
}

TEST_F(Qvltool, BuildsAMapFromItsText) {
    // The text begins with a UTF-8 byte order mark, has CRLF line ends and finishes with blank
    // lines, none of which may upset the parser. The grid row holds the 47 tile characters in
    // order of their codes.
    std::string path =
        Text("s.txt",
             "\xEF\xBB\xBF; a comment\r\ncaption: \"A\\u3042\\n\"\r\n"
             "time-limit: -3\r\nspare-flag: yes\r\nreset-targets: true\r\n"
             "stage-number: 7\r\ngrid:\r\n.#\\/F7%bdpq&LJP9GB@X!<>^v4682R+5{}MW[]un31-~=*$"
             "\r\n\r\n\r\n");
    Result r = Run({"build-map", path, "-o", dir.File("s.qmp")});
    ASSERT_EQ(r.status, 0) << r.err;
    CMemFile file(Bin("s.qmp"));
    CRefPtr<CQuilEditDoc> doc;
    // The file is loaded in this process, so the fields are checked one by one without going
    // through the tool's own dump.
    LoadMapDocument(file, doc);
    EXPECT_EQ(doc->m_strCaption, "Aあ\n");
    EXPECT_EQ(doc->m_nTimeLimit, -3);
    EXPECT_TRUE(doc->m_bSpareFlag);
    EXPECT_TRUE(doc->m_bResetTargets);
    EXPECT_EQ(doc->m_nStageNumber, 7);
    // Fatal, so that the cells are read only once the map is known to be 47 x 1.
    ASSERT_EQ(doc->m_tileMap.GetWidth(), 47);
    ASSERT_EQ(doc->m_tileMap.GetHeight(), 1);
    // Column n of the row must hold code n, which fixes the whole legend: swapping two characters
    // in it would fail here.
    for (int code = 0; code < 47; ++code) EXPECT_EQ(doc->m_tileMap.GetCell(code, 0), code);
}

TEST_F(Qvltool, UnpackAndRebuildGiveTheSameBytes) {
    // A set that uses every corner of the text format.
    std::filesystem::create_directories(dir.File("src"));
    // One source may serve several stages: a.txt is stages 0 and 2, and empty.txt is stages 3 to
    // 6. A lone bar in the spare text stands for an empty line, and quotes allow a blank in a file
    // name.
    Text("src/project.txt",
         "lives: 65535\nending: \"tab\\there\\r\\nand \\u00a7\"\nspare-text:\n| two\n|\n| lines\n"
         "scramble: 0\nstages:\na.txt\n\"b c.txt\" name=\"\\u30B9\\uF781.qmp\" flag=-128\n"
         "a.txt scramble=2\nempty.txt flag=0 scramble=1\nempty.txt name=\"stage-002.qmp\"\n"
         "empty.txt name=\"PROJECT.qmp\"\nempty.txt name=\"Empty.qmp\"\n");
    Text("src/a.txt", "caption: \"\\uF7FF\\\"x\"\nstage-number: 0\ngrid:\n@.GB.\n#####\n");
    Text("src/b c.txt", "time-limit: 99\nsize: 3x2\ngrid:\n..$\n*-~\n");
    // A grid without rows cannot show its width, so the size line is what keeps the 5.
    Text("src/empty.txt", "size: 5x0\ngrid:\n");
    Result built = Run({"build-set", dir.File("src"), "-o", dir.File("one.qvl")});
    ASSERT_EQ(built.status, 0) << built.err;
    // a.txt says stage 0 but is also stage 2: warned, still built.
    EXPECT_NE(built.err.find("warning"), std::string::npos);

    Result unpacked = Run({"unpack", dir.File("one.qvl"), "-o", dir.File("back")});
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    Result rebuilt = Run({"build-set", dir.File("back"), "-o", dir.File("two.qvl")});
    ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
    // Equal bytes mean that unpacking lost nothing, including names, flags, scramble values and
    // widths without rows. The text files themselves may differ from the originals.
    EXPECT_EQ(Bin("one.qvl"), Bin("two.qvl"));

    // Unpacking again into the same place keeps the existing sources.
    Result again = Run({"unpack", dir.File("one.qvl"), "-o", dir.File("back")});
    EXPECT_EQ(again.status, 1);
    // The refusal has to tell the user which option allows overwriting; the next run uses it and
    // must succeed.
    EXPECT_NE(again.err.find("--force"), std::string::npos);
    EXPECT_EQ(Run({"unpack", dir.File("one.qvl"), "-o", dir.File("back"), "--force"}).status, 0);

    // A single stage too.
    Result map = Run({"build-map", dir.File("src/a.txt"), "-o", dir.File("a.qmp")});
    ASSERT_EQ(map.status, 0) << map.err;
    // Unpacking a single map names the text after the input file, so a.qmp becomes m/a.txt.
    ASSERT_EQ(Run({"unpack", dir.File("a.qmp"), "-o", dir.File("m")}).status, 0);
    ASSERT_EQ(Run({"build-map", dir.File("m/a.txt"), "-o", dir.File("a2.qmp")}).status, 0);
    EXPECT_EQ(Bin("a.qmp"), Bin("a2.qmp"));
}

TEST_F(Qvltool, TheStandardSetRoundTrips) {
    const char* build = std::getenv("QV_BUILD_DIR");
    ASSERT_TRUE(build);
    // The variable hides the namespace name only in plain use. Before a :: the compiler looks for
    // namespaces and types alone, so std::filesystem on the next line still works.
    std::string std = std::string(build) + "/stages/std.qvl";
    ASSERT_TRUE(std::filesystem::exists(std)) << std;
    Result dumped = Run({"dump", std});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_NE(dumped.out.find("\"kind\":\"stageset\""), std::string::npos);
    ASSERT_EQ(Run({"unpack", std, "-o", dir.File("std")}).status, 0);
    ASSERT_EQ(Run({"build-set", dir.File("std"), "-o", dir.File("std.qvl")}).status, 0);
    // The rebuilt set must match the built one byte for byte, which puts real stages through the
    // round trip as well as made-up ones.
    EXPECT_EQ(fixtures::ReadText(dir.File("std.qvl")), fixtures::ReadText(std));
}

TEST_F(Qvltool, ProjectFaultsAreLocatedToo) {
    std::filesystem::create_directories(dir.File("p"));
    // An empty where means that the position is not checked: for the stage file that does not
    // exist, only the status and the absent output count.
    struct Case {
        std::string text;
        std::string where;
    } cases[] = {
        {"lives: 70000\nstages:\n", "1:8: number out of range (0 to 65535)"},
        {"lives: 1\n", "2:1: missing 'stages:' line"},
        {"ending:\nstages:\n", "1:8: expected a quoted text, or lines beginning with '|'"},
        {"stages:\na.txt flag=300\n", "2:12: number out of range (-128 to 127)"},
        {"stages:\na.txt colour=red\n", "2:7: expected name=\"...\", flag=N or scramble=N"},
        {"stages:\na.txt scramble=3\n", "2:16: number out of range (0 to 2)"},
        {"stages:\nmissing.txt\n", ""},
    };
    for (const auto& c : cases) {
        // The command is given the folder, but the message must name project.txt inside it. The
        // file is rewritten for each case.
        std::string path = Text("p/project.txt", c.text);
        Result r = Run({"build-set", dir.File("p"), "-o", dir.File("p.qvl")});
        EXPECT_EQ(r.status, 1) << c.text;
        if (!c.where.empty()) {
            EXPECT_EQ(r.err.rfind("qvltool: " + path + ":" + c.where, 0), 0u) << c.text << r.err;
        }
        EXPECT_FALSE(std::filesystem::exists(dir.File("p.qvl")));
    }
}

TEST_F(Qvltool, CommandLineFaultsExitWith2) {
    // Status 2 is for commands that cannot be carried out as written: no command, an unknown one,
    // build-map without -o, and dump with no file or with two.
    EXPECT_EQ(Run({}).status, 2);
    EXPECT_EQ(Run({"frobnicate"}).status, 2);
    EXPECT_EQ(Run({"build-map", "x.txt"}).status, 2);
    EXPECT_EQ(Run({"dump"}).status, 2);
    EXPECT_EQ(Run({"dump", "a", "b"}).status, 2);
    Result help = Run({"--help"});
    // Asking for help is not a fault: it exits with 0, and the text goes to standard output.
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("LEGEND"), std::string::npos);
    // The command itself is well formed here and only its file is missing, so the status is 1 and
    // not 2.
    EXPECT_EQ(Run({"dump", dir.File("none.qvl")}).status, 1);
}

}  // namespace
