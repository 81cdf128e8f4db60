#pragma once
// The documents the stage editor opens: a single stage (.qmp, or its text source), a stage set
// (.qvl, or the folder of text sources qvltool builds it from) and a project file (.qpr).
// Each keeps its own undo history. Saving never writes a file the game would refuse: the new
// bytes are first read back through the game's own loaders and compared with what is being
// edited, and only then does the file replace the old one, atomically.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/RefObject.h"
#include "editor/EditHistory.h"
#include "editor/StageChecks.h"
#include "editor/StageEdit.h"
#include "stage/MapDoc.h"
#include "stage/ProjectDoc.h"

enum class DocumentKind {
    Stage,      // .qmp: one map document
    StageText,  // the text source of one stage
    StageSet,   // .qvl: a package with the project and one map per stage
    SetSource,  // a folder with project.txt and the stage texts it names
    Project,    // .qpr: a project document on its own
};

// What a file is: a map, project or package by its first bytes, a folder or a file named
// project.txt as a set's sources, any other text as a stage text. nullopt, with the reason,
// when the path cannot be read.
std::optional<DocumentKind> KindOfFile(const std::string& path, std::string* error);
// The kind a new file at path gets by its name: .qmp, .qvl, .qpr, project.txt or a folder,
// and any other name a stage text.
DocumentKind KindForSaving(const std::string& path);

// Asks a yes/no question; true for yes.
using AskYesNo = std::function<bool(const std::string& question)>;

class CEditDocument {
public:
    virtual ~CEditDocument() = default;
    virtual DocumentKind Kind() const = 0;

    // Where the document was opened from or last saved to; empty for a new one.
    const std::string& Path() const { return m_strPath; }
    // The file name the window title shows; "Untitled" for a new document.
    std::string DisplayName() const;
    bool IsModified() const { return !m_history.IsAtSaved(); }
    CEditHistory& History() { return m_history; }

    // Saves to path (the document's own path when empty). Returns false and says why in
    // *error when the file would not load in the game, cannot be written, or the user said no
    // to a question (error is then empty); the file on disk is left as it was.
    virtual bool Save(const std::string& path, std::string* error, const AskYesNo& ask = {}) = 0;

protected:
    std::string m_strPath;
    CEditHistory m_history;
};

// ---- A single stage ----

class CStageDocument : public CEditDocument {
public:
    // A new stage: the map document's own default grid (20 x 10 with a floor line).
    static std::unique_ptr<CStageDocument> New(DocumentKind kind = DocumentKind::Stage);
    // Opens a .qmp or a stage text. nullptr with the loader's message in *error.
    static std::unique_ptr<CStageDocument> Open(const std::string& path, std::string* error);
    // The same from bytes already read (name is used in messages).
    static std::unique_ptr<CStageDocument> FromBytes(const std::vector<uint8_t>& bytes,
                                                     DocumentKind kind, const std::string& name,
                                                     std::string* error);

    DocumentKind Kind() const override { return m_kind; }
    const CQuilEditDoc& Map() const { return *m_pMap; }
    CStageEditor Editor() { return CStageEditor(m_pMap, m_history); }
    std::vector<StageProblem> Problems() const { return CheckStage(*m_pMap); }

    // The bytes a save as kind would write: the map document, or the text (written over the
    // text it was read from, keeping its comments). Raises nothing.
    std::vector<uint8_t> Bytes(DocumentKind kind) const;
    // Saving to a name of the other kind (a .qmp for a text, a text for a .qmp) converts.
    bool Save(const std::string& path, std::string* error, const AskYesNo& ask = {}) override;

private:
    DocumentKind m_kind = DocumentKind::Stage;
    CRefPtr<CQuilEditDoc> m_pMap;
    std::string m_loadedText;  // a stage text as read or last saved
};

// ---- A stage set ----

// The project's own fields.
struct ProjectFields {
    int32_t lives = 2;  // spare lives at the start of the set
    std::string endingText;
    std::string spareText;
    friend bool operator==(const ProjectFields&, const ProjectFields&) = default;
};

// One stage of a set, with its entry in the project.
struct SetStage {
    CRefPtr<CQuilEditDoc> map;
    std::string name;  // the entry's name (a map file, relative to the project's folder)
    int32_t flag = 1;
    uint16_t mode = 1;  // how its data is scrambled in the package

    // Its package entry as loaded: kept so that a stage that did not change is written
    // back byte for byte, whoever packed it.
    std::vector<uint8_t> loadedPlain;
    std::vector<uint8_t> loadedPacked;
    // Text sources: its text file (relative to the folder), the text as read, and the lines
    // of the project text that named it.
    std::string file;
    std::string loadedText;
    int line = 0;
    std::string sourceLine;
    std::vector<std::string> leading;
};

class CStageSetDocument : public CEditDocument {
public:
    // A new set with one new stage.
    static std::unique_ptr<CStageSetDocument> New(DocumentKind kind = DocumentKind::StageSet);
    // Opens a .qvl or a folder of text sources (or its project.txt). A set whose stages
    // name other places than their own opens (so that it can be put right); a damaged
    // package, project or map does not.
    static std::unique_ptr<CStageSetDocument> Open(const std::string& path, std::string* error);
    static std::unique_ptr<CStageSetDocument> FromPackage(const std::vector<uint8_t>& bytes,
                                                          const std::string& name,
                                                          std::string* error);

    DocumentKind Kind() const override { return m_kind; }
    const ProjectFields& Fields() const { return m_fields; }
    int StageCount() const { return static_cast<int>(m_stages.size()); }
    const SetStage& Stage(int index) const { return *m_stages[index]; }
    // The editor of one stage; its edits go into this set's history.
    CStageEditor Editor(int index) { return CStageEditor(m_stages[index]->map, m_history); }

    // Each of these is one step of the history, and returns false (changing nothing) when
    // it would change nothing or the index is out of range. Moving stages keeps each stage
    // bound to its place: a stage whose number named its old place is renumbered to its new
    // one, so a set that the game accepted still is accepted afterwards.
    bool SetFields(const ProjectFields& fields);
    bool SetStageEntry(int index, const std::string& name, int32_t flag);
    // Inserts a new stage (the default grid) at index, named "stage-N.qmp" for the first
    // free N.
    bool AddStage(int index);
    bool RemoveStage(int index);
    // Inserts a copy of stage index right after it.
    bool DuplicateStage(int index);
    // Moves stage from to position to (both counted before the move).
    bool MoveStage(int from, int to);

    // The problems of every stage, and of the set: stage by stage, each with its index.
    struct SetProblem {
        int stage;
        StageProblem problem;
    };
    std::vector<SetProblem> Problems() const;

    // The bytes of the whole stage set as a save would write them. Raises nothing.
    std::vector<uint8_t> PackageBytes() const;
    // Why a save would refuse those bytes: a text the files cannot hold, or a package the
    // game would not open as this set (a stage placed where its number forbids, ...); empty
    // when the game opens them as exactly what is edited.
    std::string PackageProblem(const std::vector<uint8_t>& bytes) const;
    // Why any save would refuse: a text the files cannot hold; empty when there is none.
    std::string TextProblem() const;
    // A .qvl name saves the package; a folder or a project.txt saves the text sources
    // there (every stage text, then project.txt; texts that did not change are not
    // rewritten). Stage texts are never deleted.
    bool Save(const std::string& path, std::string* error, const AskYesNo& ask = {}) override;

private:
    struct ListState {
        std::vector<std::shared_ptr<SetStage>> stages;
        std::vector<int32_t> numbers;  // each stage's stage number in this state
        std::vector<uint16_t> modes;   // and its scramble mode
    };
    ListState CurrentList() const;
    void ApplyList(const ListState& state);
    // Replaces the stage list, renumbering bound stages by where they were: order[i] is the
    // old index of the stage now at i (-1 for a new stage). A stage scrambled the way its
    // old place is by default takes the default of its new place, so that the project text
    // of a set's sources need not name it.
    void PushList(std::vector<std::shared_ptr<SetStage>> stages, const std::vector<int>& order,
                  std::string name);
    std::string FreeName(const std::string& stem) const;
    bool SaveSources(const std::string& dir, std::string* error);

    DocumentKind m_kind = DocumentKind::StageSet;
    ProjectFields m_fields;
    std::vector<std::shared_ptr<SetStage>> m_stages;
    uint16_t m_projectMode = 1;
    std::vector<uint8_t> m_loadedProjectPlain, m_loadedProjectPacked;
    uint16_t m_loadedProjectMode = 1;
    // What else the package held: its header's unread bytes and the entries the game does
    // not read; written back unchanged.
    std::vector<uint8_t> m_headerRest;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> m_extraEntries;
    std::vector<std::pair<uint32_t, uint32_t>> m_reserved;  // id, reserved word
    // Text sources: project.txt as read, its comment lines after the last stage.
    std::string m_loadedProjectText;
    std::vector<std::string> m_trailing;
};

// ---- A project file ----

// The save dialog that names a new project file (its texts in the language in use).
struct NewProjectDialog {
    const char* defaultExtension = CQuilPrjDoc::kDefaultExtension;
    std::string filter = CQuilPrjDoc::kFileFilter;
    std::string title = CQuilPrjDoc::kNewProjectTitle;
};
// Shows that dialog; nullopt when the user cancels. It confirms overwriting a file itself.
using ChooseNewProjectFile = std::function<std::optional<std::string>(const NewProjectDialog&)>;

class CProjectDocument : public CEditDocument {
public:
    // A new project is named at once and saved there, as a new project file always is;
    // nullptr when the user cancels or the file cannot be written (*error says why).
    static std::unique_ptr<CProjectDocument> New(const ChooseNewProjectFile& choose,
                                                 std::string* error);
    static std::unique_ptr<CProjectDocument> Open(const std::string& path, std::string* error);
    static std::unique_ptr<CProjectDocument> FromBytes(const std::vector<uint8_t>& bytes,
                                                       const std::string& name, std::string* error);

    DocumentKind Kind() const override { return DocumentKind::Project; }
    const CQuilPrjDoc& Project() const { return m_project; }
    ProjectFields Fields() const;
    // The folder the entry names are relative to: the project file's own; empty before the
    // project has a file.
    const std::string& BaseDir() const { return m_project.m_strBaseDir; }
    // The map file entry index names, relative to the base folder.
    std::string EntryPath(int index) const;

    // One step each, false when nothing would change or an index is out of range.
    bool SetFields(const ProjectFields& fields);
    bool SetEntry(int index, const std::string& name, int32_t flag);
    bool AddEntry(int index, const std::string& name);
    bool RemoveEntry(int index);
    bool MoveEntry(int from, int to);

    std::vector<uint8_t> Bytes() const { return StoreProjectDocument(m_project); }
    // Saving into another folder than the project's moves the base of the entry names with
    // it, so that is asked first (no answer given: the save goes ahead). The names are not
    // rewritten.
    bool Save(const std::string& path, std::string* error, const AskYesNo& ask = {}) override;

private:
    void PushProject(const CQuilPrjDoc& after, std::string name);
    CQuilPrjDoc m_project;
};

// Opens any of the kinds above by what the file is.
std::unique_ptr<CEditDocument> OpenDocument(const std::string& path, std::string* error);
