/*
 * Each object makes its change in the constructor and undoes it in the destructor, so the change
 * lasts as long as the object.
 */
#include "headless/TempFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

CTempFolder::CTempFolder(const std::string& prefix) {
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    std::string tmpl = ((ec ? std::filesystem::path("/tmp") : tmp) / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the final name over the X's, hence the writable buffer.
    if (mkdtemp(tmpl.data())) m_strPath = tmpl + "/";
}

CTempFolder::~CTempFolder() {
    if (m_strPath.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(m_strPath, ec);
}

CScopedEnv::CScopedEnv(std::string name, const std::optional<std::string>& value)
    : m_strName(std::move(name)) {
    // An unset variable leaves m_old empty, which tells the destructor to remove it; one set to ""
    // is put back as "".
    if (const char* old = std::getenv(m_strName.c_str())) m_old = old;
    if (value)
        setenv(m_strName.c_str(), value->c_str(), 1);
    else
        unsetenv(m_strName.c_str());
}

CScopedEnv::~CScopedEnv() {
    if (m_old)
        setenv(m_strName.c_str(), m_old->c_str(), 1);
    else
        unsetenv(m_strName.c_str());
}

// m_env is declared after m_folder and so is destroyed first: the variable is restored before its
// folder is deleted.
CPrivateDataHome::CPrivateDataHome() : m_folder("qv-data") {
    if (!m_folder.Path().empty()) m_env.emplace("XDG_DATA_HOME", m_folder.Path());
}
