/*
 * Drives the atomic file replacement and the clean-up of its leftovers on real files in a
 * temporary folder. The first test makes the replacement fail at one step after another and
 * compares the folder before and after. The second plants files with chosen names and ages and
 * checks which of them the clean-up removes.
 */
#include "base/FileReplace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "headless/TempFolder.h"
#include "support/ReplaceSteps.h"

namespace fs = std::filesystem;

namespace {

class FileReplace : public ::testing::Test {
protected:
    void SetUp() override { dir = folder.Path(); }

    // Lists the whole folder, dot files included, so a temporary file left behind shows up in the
    // comparison.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename());
        return names;
    }
    static std::string Read(const fs::path& path) {
        // A file that cannot be opened reads as empty text.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const fs::path& path, const std::string& text) {
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement.
        std::ofstream(path, std::ios::binary) << text;
    }

    CTempFolder folder{"qv-replace"};
    fs::path dir;
};

// A write that fails anywhere before the rename leaves the old file exactly as it was (or no
// file, when there was none), says why, and leaves nothing else behind.
TEST_F(FileReplace, AFailureAtAnyPointKeepsTheOldFileAndLeavesNothing) {
    const std::string path = (dir / "std.sav").string();
    const std::string text = "new contents, long enough to be written in two halves";
    for (ReplaceStep step : {ReplaceStep::Created, ReplaceStep::HalfWritten, ReplaceStep::Written,
                             ReplaceStep::Synced}) {
        SCOPED_TRACE(replacetest::StepName(step));
        for (bool existed : {true, false}) {
            // The round before may have left the old file in place.
            fs::remove(path);
            if (existed) Write(path, "old");
            std::string error;
            {
                // The fault lasts only for this scope, which lets the replacement at the end of
                // the test succeed.
                replacetest::FailingWrites full(step, ENOSPC);
                EXPECT_FALSE(ReplaceFileAtomically(path, text.data(), text.size(), &error));
            }
            EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
            if (existed) {
                EXPECT_EQ(Read(path), "old");
                EXPECT_EQ(Names(), std::set<std::string>{"std.sav"});
            } else {
                EXPECT_TRUE(Names().empty());
            }
        }
    }
    // The last round ran without an old file, so this call creates the file rather than replacing
    // one. The error argument may be left out.
    ASSERT_TRUE(ReplaceFileAtomically(path, text.data(), text.size()));
    EXPECT_EQ(Read(path), text);
    EXPECT_EQ(Names(), std::set<std::string>{"std.sav"});
}

// Only the temporary files of our own replacements, and only once no replacement can still be
// writing them, are removed.
TEST_F(FileReplace, StaleTemporaryFilesAreRemovedAndNothingElse) {
    // A name is removed only if it is a dot, a file name, the extension asked for, another dot and
    // exactly six letters or digits. The kept names each miss one part: five or seven characters
    // at the end, a '-', no leading dot, another extension, or nothing in front of ".sav".
    struct Entry {
        const char* name;
        bool old;
        bool removed;
    } entries[] = {
        {".std.sav.Ab3xZ9", true, true},   {".other.sav.000000", true, true},
        {".std.sav.Ab3xZ8", false, false},  // still being written, perhaps
        {".std.sav.Ab3xZ", true, false},   {".std.sav.Ab3xZ90", true, false},
        {".std.sav.Ab-xZ9", true, false},  {"std.sav.Ab3xZ9", true, false},
        {".std.txt.Ab3xZ9", true, false},  {".sav.Ab3xZ9", true, false},
        {"std.sav", true, false},          {".std.sav", true, false},
    };
    for (const Entry& e : entries) {
        Write(dir / e.name, "x");
        if (e.old) {
            // Leaves the access time alone and sets the modification time one hour back, so the
            // file counts as old without the test having to wait.
            const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, (dir / e.name).c_str(), times, 0), 0);
        }
    }
    fs::create_directory(dir / ".dir.sav.Ab3xZ9");  // not a file: left alone
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    utimensat(AT_FDCWD, (dir / ".dir.sav.Ab3xZ9").c_str(), times, 0);

    RemoveStaleReplacements(dir.string(), ".sav");
    for (const Entry& e : entries) EXPECT_EQ(fs::exists(dir / e.name), !e.removed) << e.name;
    EXPECT_TRUE(fs::is_directory(dir / ".dir.sav.Ab3xZ9"));
    RemoveStaleReplacements((dir / "missing").string(), ".sav");  // no folder: nothing happens
}

}  // namespace
