#pragma once
// Folders and environment for runs that must leave the user's own files alone: a temporary
// folder removed with everything in it, an environment variable set for a while, and a private
// user data folder (saved progress, the colour-table cache) made of the two.

#include <optional>
#include <string>

// A fresh folder under the system's temporary folder, removed with all it holds when this goes.
class CTempFolder {
public:
    // prefix starts the folder's name ("qv-game" gives /tmp/qv-game-Ab12Cd).
    explicit CTempFolder(const std::string& prefix = "qv");
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    // The folder, ending with '/'; empty when none could be made.
    const std::string& Path() const { return m_strPath; }
    // The path of name inside the folder.
    std::string File(const std::string& name) const { return m_strPath + name; }

private:
    std::string m_strPath;
};

// Sets the environment variable name to value (or removes it, for nullopt) and puts back what
// was there when this goes.
class CScopedEnv {
public:
    CScopedEnv(std::string name, const std::optional<std::string>& value);
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string m_strName;
    std::optional<std::string> m_old;
};

// XDG_DATA_HOME pointed at a temporary folder of its own for its lifetime, so that saved
// progress and caches written meanwhile never touch the user's; removed afterwards.
class CPrivateDataHome {
public:
    CPrivateDataHome();
    // The folder, ending with '/'; empty when none could be made (the variable is left alone).
    const std::string& GetPath() const { return m_folder.Path(); }
    // Where the game keeps its saved progress inside it.
    std::string SaveDataFolder() const { return GetPath() + "quillorvane/savedata/"; }

private:
    CTempFolder m_folder;
    std::optional<CScopedEnv> m_env;
};
