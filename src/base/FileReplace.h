#pragma once
// Replacing a file so that a crash, a kill or a full disk leaves either the old file or the
// new one, never a part of either, and tidying up after the replacements a kill cut short.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Replaces the file at path with the bytes: they are written to a new file in the same
// folder (named "." + the file's name + "." + six letters or digits), synced to disk, and
// then renamed over the old one; the folder is synced last. An existing file's permission
// bits are kept. False on failure, with the reason in *error when given; the new file is
// removed again then and the old one is left as it was.
bool ReplaceFileAtomically(const std::string& path, const void* data, size_t size,
                           std::string* error = nullptr);

// The points of a replacement, in order: the temporary file exists but is empty, half of the
// bytes are in it, all of them are, it is synced and closed, it has been renamed over the
// old file.
enum class ReplaceStep { Created, HalfWritten, Written, Synced, Renamed };
// Called at each point of every replacement with the path being replaced. It returns 0 to go
// on, or an errno value to make the work of that point fail as the system would have (a
// full disk is ENOSPC); after Renamed there is nothing left to fail and the value is
// ignored. Lets tests fail or stop a write at a chosen point; empty by default.
using ReplaceHook = std::function<int(ReplaceStep step, const std::string& path)>;
void SetReplaceFileHook(ReplaceHook hook);

// Removes from dir the temporary files of replacements that never finished (the process was
// killed in the middle): regular files named as above for a file whose name ends with
// suffix, last changed more than a minute ago, so that a replacement still under way in
// another process is left alone. Anything else in the folder is never touched.
void RemoveStaleReplacements(const std::string& dir, std::string_view suffix);
// The same for another writer's temporary files: regular files in dir named prefix and six
// letters or digits, as mkstemp makes them, untouched for a minute.
void RemoveStaleTempFilesNamed(const std::string& dir, std::string_view prefix);
