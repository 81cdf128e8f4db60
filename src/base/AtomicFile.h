#pragma once
// Files replaced whole: the new bytes go to a temporary file in the same folder, which is
// synced and then renamed over the old one, so a crash, a kill or a full disk leaves either
// the old file or the new one, never a part of either and never none.

#include <cstddef>
#include <string>

// Replaces the file at path with the bytes. An existing file's permission bits are kept.
// False on failure, with the file left as it was, no temporary file left behind, and the
// reason in *error when given.
bool ReplaceFileAtomically(const std::string& path, const void* data, size_t size,
                           std::string* error = nullptr);

// Removes the temporary files that a writer of path stopped half-way (killed, or the machine
// lost power) left in its folder: files of those names not changed for a minute, so that a
// writer at work in another process keeps its own. Returns how many went.
int RemoveStaleTempFiles(const std::string& path);
// The same for the files in dir named prefix and six letters or digits, as mkstemp makes them
// (for writers other than ours).
int RemoveStaleTempFilesNamed(const std::string& dir, const std::string& prefix);

// A temporary file untouched this long belongs to no writer at work: a write takes
// milliseconds.
inline constexpr int kStaleTempFileSeconds = 60;
// Whether the file at path is a regular file that was last changed that long ago.
bool IsStaleTempFile(const std::string& path);

// The steps of ReplaceFileAtomically, for tests that stop a writer at one of them.
enum class AtomicWriteStep {
    TempCreated,   // the temporary file exists, empty
    HalfWritten,   // half of the bytes are in it
    Written,       // all of them
    Synced,        // and on the disk
    Renamed,       // it has taken the file's name
    FolderSynced,  // the rename is on the disk too
};
// Called at each step (with the path being replaced); null for none.
using AtomicWriteHook = void (*)(AtomicWriteStep step, const std::string& path);
void SetAtomicWriteHook(AtomicWriteHook hook);
