// The pack tool end to end: what it packs the game's reader finds, what it unpacks comes back
// whole, and names the reader could not find, or that would land outside the folder, are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "audio/YanePack.h"
#include "headless/TempFolder.h"
#include "support/AudioFixtures.h"

namespace {

using audiotest::ReadFile;
using audiotest::WriteFile;

// Each test gets its own scratch folder, which serves as the tool's working directory and as the
// root for the helpers' paths. File names are appended straight to dir.Path(), so that path has to
// end with a slash.
class YanePackTool : public ::testing::Test {
protected:
    // Runs the tool in the scratch folder; its exit status, with stdout and stderr in out.
    int Run(const std::string& args) {
        // The redirection covers the tool alone, and stderr is sent after stdout so that both land
        // in out.txt. Each run overwrites that file and out, so a check on a message must come
        // before the next Run.
        std::string cmd =
            "cd '" + dir.Path() + "' && '" YANEPACK_PROGRAM "' " + args + " >out.txt 2>&1";
        int status = std::system(cmd.c_str());
        out = ReadText("out.txt");
        // A shell that did not exit normally gives -1, which matches none of the statuses the
        // tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string ReadText(const std::string& name) {
        std::vector<uint8_t> b = ReadFile(dir.Path() + name);
        return {b.begin(), b.end()};
    }
    // Reads through the game's own LoadKitFile rather than through the tool, so packer and reader
    // are checked against each other. The marker text keeps a failed load distinct from an empty
    // file.
    std::string Load(const std::string& path) {
        std::vector<uint8_t> data;
        if (!LoadKitFile(dir.Path() + path, &data)) return "<missing>";
        return {data.begin(), data.end()};
    }
    void Put(const std::string& name, const std::string& text) {
        WriteFile(dir.Path() + name, {text.begin(), text.end()});
    }

    CTempFolder dir{"qv-audio"};
    std::string out;
};

TEST_F(YanePackTool, PacksWhatTheGameReadsBackPlainOrScrambled) {
    Put("src/Miss.wav", "RIFF miss");
    Put("src/Gold.wav", "RIFF gold");
    // Both rounds write the same data.dat, so the scrambled pack of the second round is the one
    // left for the checks after the loop.
    for (const char* option : {"", "--scramble"}) {
        ASSERT_EQ(Run(std::string("pack -o data.dat ") + option + " src/Miss.wav src/Gold.wav"), 0)
            << out;
        EXPECT_EQ(Load("data/Miss.wav"), "RIFF miss") << option;
        // The lookup ignores case: the entry was packed as Gold.wav.
        EXPECT_EQ(Load("data/GOLD.WAV"), "RIFF gold") << option;
    }
    std::vector<uint8_t> pack = ReadFile(dir.Path() + "data.dat");
    // The directory has a 12-byte header and 40 bytes an entry, so with two entries the first data
    // starts at 12 + 2 * 40 = 92.
    EXPECT_EQ(std::string(pack.begin() + 92, pack.begin() + 96), "YPK1");
    ASSERT_EQ(Run("list data.dat"), 0) << out;
    // The listed size is the stored one: 9 bytes of text and the 4-byte mark make 13.
    EXPECT_EQ(out, "        13  Miss.wav  (YPK1)\n        13  Gold.wav  (YPK1)\n");
}

TEST_F(YanePackTool, UnpacksAsTheGameReadsOrAsStored) {
    Put("Miss.wav", "RIFF miss");
    Put("Empty.wav", "");
    ASSERT_EQ(Run("pack --scramble -o data.dat Miss.wav Empty.wav"), 0) << out;
    ASSERT_EQ(Run("unpack data.dat -o plain"), 0) << out;
    EXPECT_EQ(ReadText("plain/Miss.wav"), "RIFF miss");
    EXPECT_EQ(ReadText("plain/Empty.wav"), "");
    ASSERT_EQ(Run("unpack data.dat --raw -o raw"), 0) << out;
    std::vector<uint8_t> raw = ReadFile(dir.Path() + "raw/Miss.wav");
    // With --raw the entry stays scrambled, byte for byte what Scramble gives, and the scramble
    // command must produce the same loose file.
    EXPECT_EQ(raw, Scramble({'R', 'I', 'F', 'F', ' ', 'm', 'i', 's', 's'}));
    ASSERT_EQ(Run("scramble Miss.wav -o Loose.wav"), 0) << out;
    EXPECT_EQ(ReadFile(dir.Path() + "Loose.wav"), raw);
}

TEST_F(YanePackTool, RefusesNamesTheReaderCouldNotFind) {
    Put("a/Miss.wav", "1");
    Put("b/MISS.wav", "2");
    // A 32-byte name would fill the whole name field and leave no room for the ending zero, hence
    // the limit of 31.
    Put(std::string(32, 'n'), "3");
    EXPECT_EQ(Run("pack -o data.dat a/Miss.wav b/MISS.wav"), 1);
    EXPECT_NE(out.find("twice"), std::string::npos) << out;
    EXPECT_EQ(Run("pack -o data.dat " + std::string(32, 'n')), 1);
    EXPECT_NE(out.find("31 bytes"), std::string::npos) << out;
    EXPECT_EQ(Run("pack -o data.dat missing.wav"), 1);
    EXPECT_NE(out.find("missing.wav"), std::string::npos) << out;
    // Status 2 is for a command line that makes no sense, here no -o and then an unknown command;
    // status 1 is for input that was refused.
    EXPECT_EQ(Run("pack data.dat"), 2);
    EXPECT_EQ(Run("frobnicate"), 2);
}

// Renames entry i in place, to what the writer would never write.
void Rename(std::vector<uint8_t>& pack, size_t i, const std::string& name) {
    // Clearing all 32 bytes first leaves no tail of the old name and supplies the ending zero,
    // which memcpy does not copy. Entry 1 has its name at 12 + 40 = 52. The name must stay under
    // 32 bytes.
    std::memset(pack.data() + 12 + 40 * i, 0, 32);
    std::memcpy(pack.data() + 12 + 40 * i, name.data(), name.size());
}

TEST_F(YanePackTool, UnpacksAHostilePackOnlyIntoItsFolder) {
    std::vector<uint8_t> pack = BuildYanePack({{"ok.wav", {'o', 'k'}}, {"a", {'x'}}, {"b", {'y'}}});
    Rename(pack, 1, "..");
    Rename(pack, 2, "../evil");
    WriteFile(dir.Path() + "bad.dat", pack);
    // The refused names make the status 1, yet the good entry before them is still written.
    ASSERT_EQ(Run("unpack bad.dat -o out"), 1);
    EXPECT_EQ(ReadText("out/ok.wav"), "ok");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "evil"));
    EXPECT_NE(out.find("\"..\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"../evil\""), std::string::npos) << out;
}

TEST_F(YanePackTool, UnpacksOnlyTheEntryTheGameWouldRead) {
    std::vector<uint8_t> pack = BuildYanePack({{"ok.wav", {'1'}}, {"second", {'2'}}});
    // The two names now differ only in case, so a lookup that ignores case can reach just the
    // first. The tool reports this but still exits with 0.
    Rename(pack, 1, "OK.WAV");
    WriteFile(dir.Path() + "twice.dat", pack);
    ASSERT_EQ(Run("unpack twice.dat -o s"), 0) << out;
    EXPECT_EQ(ReadText("s/ok.wav"), "1");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "s/OK.WAV"));
    EXPECT_NE(out.find("reads the first"), std::string::npos) << out;
}

TEST_F(YanePackTool, ListsAPackWhoseDataIsMissing) {
    std::vector<uint8_t> pack = BuildYanePack({{"far.wav", {'f'}}});
    // The byte after the 32-byte name belongs to the data's position, not its size: the listing
    // still shows 1 byte but finds no data there.
    pack[12 + 32] = 0xFF;
    WriteFile(dir.Path() + "far.dat", pack);
    ASSERT_EQ(Run("list far.dat"), 0) << out;
    EXPECT_EQ(out, "         1  far.wav  (data missing)\n");
    // Two bytes cannot hold even the 12-byte header, so both commands refuse the file.
    WriteFile(dir.Path() + "not.dat", {'n', 'o'});
    EXPECT_EQ(Run("list not.dat"), 1);
    EXPECT_EQ(Run("unpack not.dat -o x"), 1);
}

}  // namespace
