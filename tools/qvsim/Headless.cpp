/*
 * Finds the data folder and provides the display, host and saved-progress folder that a run
 * without a window needs. Each class sets its part up in the constructor and undoes it in the
 * destructor, so their lifetimes must enclose the game's.
 */
#include "Headless.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "base/Paths.h"
#include "plexa/Pattern.h"

namespace {

bool HasArchive(const std::string& root) {
    return !root.empty() && IsExistingFile(AddTrailingBackslash(root) + "data/bmps.dar");
}

}  // namespace

std::string FindDataRoot(const std::string& given) {
    // A folder that was asked for is final: without the archive the result is empty, and no other
    // place is tried.
    if (!given.empty()) return HasArchive(given) ? AddTrailingBackslash(given) : std::string();
    const std::string own = GetDataRootDirectory();
    if (HasArchive(own)) return own;
    // build/tools/bin/qvsim: the data sits at build/data.
    const std::string buildRoot = GetModuleDirectory() + "../../";
    if (HasArchive(buildRoot)) return buildRoot;
    return {};
}

CHeadlessFrame::CHeadlessFrame(const std::string& dataRoot) {
    PlexaInitEx(&m_display, nullptr);
    m_nRegistered = PatEntryDARFile(0, 168, AddTrailingBackslash(dataRoot) + "data/bmps.dar");
    PlexaSize(&m_display, 640, 480, 0, nullptr);
}

CHeadlessFrame::~CHeadlessFrame() {
    PlexaEnd(&m_display);  // the last display also frees the patterns
}

void CHeadlessHost::MessageBox(const std::string& text, const std::string& caption, MessageIcon) {
    messages.push_back(text);
    if (echo) std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
}

CPrivateDataHome::CPrivateDataHome() {
    if (const char* old = std::getenv("XDG_DATA_HOME")) {
        m_bHadOld = true;
        m_strOld = old;
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "qvsim-data-XXXXXX").string();
    // mkdtemp fills in the X's in place. If it fails, the path stays empty and the environment is
    // untouched, which the destructor checks.
    if (mkdtemp(tmpl.data())) {
        m_strPath = tmpl;
        setenv("XDG_DATA_HOME", m_strPath.c_str(), 1);
    }
}

CPrivateDataHome::~CPrivateDataHome() {
    if (m_strPath.empty()) return;
    // With an error code, remove_all reports a failed removal without throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_strPath, ec);
    if (m_bHadOld)
        setenv("XDG_DATA_HOME", m_strOld.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
