#pragma once
// The project document: a stage set's list of stages, its spare lives and its ending text,
// serialized as a QUILPRJ document (.qpr on its own, entry 0 of a stage set).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Archive.h"
#include "base/Document.h"
#include "base/Translate.h"

struct ProjectEntry {
    std::string name;  // the stage's map file, relative to the project's folder
    int32_t flag = 1;
};

class CQuilPrjDoc : public CDocument {
public:
    static constexpr uint16_t kVersion = 4;

    // What the new-project file dialog shows.
    static constexpr const char* kDefaultExtension = "qpr";
    // TRANSLATORS: the file dialog's choice, a name and its pattern between "|"; translate
    // the name only.
    static constexpr Tr kFileFilter = Tr("Project files (*.qpr)|*.qpr||");
    static constexpr Tr kNewProjectTitle = Tr("Specify the name of the new project file");
    // Asked before a project is saved into another folder than the one it came from.
    static constexpr Tr kMoveFolderQuestion =
        Tr("Moving the project file to another folder also moves the base folder of its "
           "relative paths. Proceed?");

    // Chooses the file of a new project (a save dialog); nullopt when the user cancels.
    using ChooseFile = std::function<std::optional<std::string>()>;
    // Asks a yes/no question; true for yes.
    using AskYesNo = std::function<bool(const std::string& question)>;

    ~CQuilPrjDoc() override = default;

    // Loads or stores the document, as the archive's direction says. Loading raises
    // CArchiveException (badIndex for a format fault, after the version message box for an
    // unknown version; endOfFile for truncated data). The caller flushes a storing archive.
    virtual void Serialize(CArchive& ar);
    // Starts an empty project and saves it at once where the user chooses.
    virtual bool OnNewDocument(const ChooseFile& chooseFile);
    // Loads the project from path and takes that as its location. Reports its own errors.
    virtual bool OnOpenDocument(const std::string& path);
    // Saves to path and takes that as its location. Moving the project to another folder
    // moves the base of the entry names too, so that is asked first (without an asker the
    // save goes ahead). Reports its own errors.
    virtual bool OnSaveDocument(const std::string& path, const AskYesNo& askYesNo = {});
    virtual void OnCloseDocument() {}

    void Store(CArchive& ar) const;
    // The path name and, from it, the folder the entry names are relative to.
    void SetLocation(const std::string& path);
    const std::string& GetPathName() const { return m_strPathName; }
    int GetStageCount() const { return static_cast<int>(m_entries.size()); }

    std::vector<ProjectEntry> m_entries;
    std::string m_strBaseDir;  // not stored in the file
    std::string m_strEndingText;
    std::string m_strSpareText;
    int32_t m_nLives = 2;

private:
    void Load(CArchive& ar);
    void DeleteContents();
    std::string m_strPathName;
};

// Stores doc as a whole QUILPRJ document.
std::vector<uint8_t> StoreProjectDocument(const CQuilPrjDoc& doc);

// True when a and b are equal apart from the case of ASCII letters.
bool EqualNoCase(const std::string& a, const std::string& b);
