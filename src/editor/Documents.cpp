/*
 * Opens, edits and saves three sorts of document: a single stage, a set of stages and a project
 * list. Opening finds the file's kind, then parses it; sets and stage texts also keep what was
 * loaded, so that saving can build on it. The edits here change the document at once and push a
 * pair of undo and redo closures on its history. Saving builds the output in memory, reads it
 * back, compares it with the edited state and only then writes. Path and saved mark change after
 * the write succeeds. Failures give null or false, with a reason in an optional string.
 */
#include "editor/Documents.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <set>

#include "base/Archive.h"
#include "base/FileReplace.h"
#include "base/Paths.h"
#include "base/Stream.h"
#include "base/Translate.h"
#include "editor/StageText.h"
#include "stage/Package.h"
#include "stage/StageSet.h"

namespace {

constexpr const char* kProjectText = "project.txt";

// The size is tested first, so a file shorter than the magic is never read past its end.
bool StartsWith(const std::vector<uint8_t>& bytes, const char* magic, size_t n) {
    return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

bool EndsWithNoCase(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && EqualNoCase(s.substr(s.size() - suffix.size()), suffix);
}

// Turns a loader's exception into a message. A misplaced stage number gets its own text with both
// numbers; an exception without a text of its own gets a general one, so the caller does not show
// an empty reason.
std::string ErrorOf(const CException& e) {
    if (const auto* misplaced = dynamic_cast<const CStageNumberException*>(&e))
        return "stage " + std::to_string(misplaced->m_nIndex) +
               " (counted from 0) has stage number " + std::to_string(misplaced->m_nStored) +
               ": the game refuses the set";
    std::string text = e.GetErrorMessage();
    if (text.empty()) text = "damaged stage-set package (bad header, missing or cut-short entry)";
    return text;
}

// Lets a caller report and return false in one statement. A null error means the caller does not
// want the reason.
bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

std::vector<uint8_t> ToBytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Two maps hold the same stage: every cell and every setting.
bool SameMap(const CQuilEditDoc& a, const CQuilEditDoc& b) {
    // Settings are compared first because that is cheap; the cell loop then walks a's width and
    // height for both maps.
    if (!(StageProperties::Of(a) == StageProperties::Of(b))) return false;
    for (int r = 0; r < a.m_tileMap.GetHeight(); ++r)
        for (int c = 0; c < a.m_tileMap.GetWidth(); ++c)
            if (a.m_tileMap.GetCell(c, r) != b.m_tileMap.GetCell(c, r)) return false;
    return true;
}

// Makes an independent map, so editing the copy leaves the original alone. The settings are listed
// by hand: one added to the map class must be added here too, or duplicated stages lose it.
CRefPtr<CQuilEditDoc> CopyMap(const CQuilEditDoc& from) {
    CRefPtr<CQuilEditDoc> map(new CQuilEditDoc);
    const int w = from.m_tileMap.GetWidth(), h = from.m_tileMap.GetHeight();
    // The grid must have its size before the cells are set.
    map->m_tileMap.Resize(w, h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) map->m_tileMap.SetCell(c, r, from.m_tileMap.GetCell(c, r));
    map->m_strCaption = from.m_strCaption;
    map->m_nTimeLimit = from.m_nTimeLimit;
    map->m_bSpareFlag = from.m_bSpareFlag;
    map->m_bResetTargets = from.m_bResetTargets;
    map->m_nStageNumber = from.m_nStageNumber;
    return map;
}

// The texts of a stage the files must be able to hold; empty when they can.
std::string UnstorableMapText(const CQuilEditDoc& map) {
    // Puts the field's name before the reason, so the message says which text to change.
    std::string reason = UnstorableReason(map.m_strCaption);
    return reason.empty() ? reason : "caption: " + reason;
}

// Loads map bytes as the game does; nullptr with the reason when it refuses them.
CRefPtr<CQuilEditDoc> LoadMapBytes(const std::vector<uint8_t>& bytes, const std::string& name,
                                   std::string* error) {
    try {
        CMemFile file(bytes.data(), bytes.size());
        CRefPtr<CQuilEditDoc> map;
        LoadMapDocument(file, map);
        return map;
    } catch (const CException& e) {
        // The name is a prefix for the message only; an empty name gives the bare reason, without
        // a colon.
        Fail(error, (name.empty() ? "" : name + ": ") + ErrorOf(e));
        return nullptr;
    }
}

// Reads map bytes back and makes sure they hold exactly the stage being saved.
bool VerifyMap(const std::vector<uint8_t>& bytes, const CQuilEditDoc& expected,
               const std::string& what, std::string* error) {
    // Texts are checked before the bytes are loaded back, so a caption that cannot be stored is
    // reported as such and not as a stage that merely differs.
    std::string reason = UnstorableMapText(expected);
    if (!reason.empty()) return Fail(error, what + reason);
    CRefPtr<CQuilEditDoc> back = LoadMapBytes(bytes, "", error);
    if (!back) return false;
    if (!SameMap(*back, expected))
        return Fail(error, what + "the saved stage would not read back as it is edited");
    return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    std::string why;
    // The old file is replaced as a whole, so a failed write does not leave a half-written one in
    // its place. The path serves as the message when no reason comes back.
    if (!ReplaceFileAtomically(path, bytes.data(), bytes.size(), &why))
        return Fail(error, why.empty() ? path + ": cannot be written" : why);
    return true;
}

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path, std::string* error) {
    try {
        // The exception is turned into an empty optional here, so callers test the result instead
        // of catching.
        return CFile::ReadAll(path);
    } catch (const CException& e) {
        Fail(error, e.GetErrorMessage());
        return std::nullopt;
    }
}

// The folder of a set's text sources, given the folder or its project.txt.
std::string SourceFolder(const std::string& path) {
    // A bare "project.txt" has no directory part and gives ".". A path that is neither an existing
    // folder nor a project.txt comes back unchanged, which lets a save name a folder that is yet
    // to be created.
    if (IsExistingDirectory(path)) return path;
    if (EqualNoCase(GetFileNamePart(path), kProjectText)) {
        std::string dir = GetDirectoryPart(path);
        return dir.empty() ? "." : dir;
    }
    return path;
}

std::string InFolder(const std::string& dir, const std::string& file) {
    return AddTrailingBackslash(dir) + file;
}

// Builds the project from the stage list in its order, so entry i of the project describes stage
// i. Saving and checking both rely on this match.
CQuilPrjDoc ProjectOf(const ProjectFields& fields,
                      const std::vector<std::shared_ptr<SetStage>>& s) {
    CQuilPrjDoc project;
    project.m_nLives = fields.lives;
    project.m_strEndingText = fields.endingText;
    project.m_strSpareText = fields.spareText;
    for (const auto& stage : s) project.m_entries.push_back({stage->name, stage->flag});
    return project;
}

std::string UnstorableProjectText(const CQuilPrjDoc& project) {
    // The check runs over the ending text, the spare text and then the stage names, and stops at
    // the first one that cannot be stored; an empty result means all of them can.
    auto check = [](const std::string& text, const std::string& what) {
        std::string reason = UnstorableReason(text);
        return reason.empty() ? reason : what + ": " + reason;
    };
    std::string reason = check(project.m_strEndingText, "ending text");
    if (reason.empty()) reason = check(project.m_strSpareText, "spare text");
    for (size_t i = 0; i < project.m_entries.size() && reason.empty(); ++i)
        reason = check(project.m_entries[i].name, "name of stage " + std::to_string(i));
    return reason;
}

bool SameProject(const CQuilPrjDoc& a, const CQuilPrjDoc& b) {
    if (a.m_nLives != b.m_nLives || a.m_strEndingText != b.m_strEndingText ||
        a.m_strSpareText != b.m_strSpareText || a.m_entries.size() != b.m_entries.size())
        return false;
    // Entries are compared place by place, so the same entries in another order count as a
    // different project.
    for (size_t i = 0; i < a.m_entries.size(); ++i)
        if (a.m_entries[i].name != b.m_entries[i].name ||
            a.m_entries[i].flag != b.m_entries[i].flag)
            return false;
    return true;
}

// Reads project bytes as the game does; throws what the loader throws.
void LoadProject(const std::vector<uint8_t>& bytes, CQuilPrjDoc& project) {
    // Declared before the archive that reads from it, so it is destroyed after the archive.
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(file, CArchive::load, 4096);
    project.Serialize(ar);
}

// What the project fields can hold: the file stores lives in 16 bits.
bool FieldsFit(const ProjectFields& f) {
    // A larger value would not survive the file: 65536 needs a 17th bit and would come back as 0.
    return f.lives >= 0 && f.lives <= 65535;
}

// Gives the file name without folder and extension: "maps/stage-1.qmp" has the file part
// "stage-1.qmp" and a four-character extension, which leaves "stage-1". A name that ends in a lone
// dot is kept whole.
std::string FileStem(const std::string& name) {
    std::string file = GetFileNamePart(name);
    std::string ext = GetExtension(file);
    return ext.empty() || ext == "." ? file : file.substr(0, file.size() - ext.size());
}

}  // namespace

// Decides by content before name: a file with a known magic is of that kind whatever it is called.
// The name matters only for project.txt, and what remains is taken as a stage text, so a file of
// some other sort is reported later by the text parser. An empty result means the file could not
// be read.
std::optional<DocumentKind> KindOfFile(const std::string& path, std::string* error) {
    if (IsExistingDirectory(path)) return DocumentKind::SetSource;
    auto bytes = ReadFile(path, error);
    if (!bytes) return std::nullopt;
    if (StartsWith(*bytes, "QUILMAP", 7)) return DocumentKind::Stage;
    if (StartsWith(*bytes, "QUILPRJ", 7)) return DocumentKind::Project;
    if (StartsWith(*bytes, "VDPACKAGE", 9)) return DocumentKind::StageSet;
    if (EqualNoCase(GetFileNamePart(path), kProjectText)) return DocumentKind::SetSource;
    return DocumentKind::StageText;
}

// Decides by the path alone, since the file to save may not exist yet and an old one says nothing
// about what is wanted. The three known extensions are tested before the folder rules, and what
// matches nothing becomes a stage text.
DocumentKind KindForSaving(const std::string& path) {
    if (EndsWithNoCase(path, ".qmp")) return DocumentKind::Stage;
    if (EndsWithNoCase(path, ".qvl")) return DocumentKind::StageSet;
    if (EndsWithNoCase(path, ".qpr")) return DocumentKind::Project;
    // A trailing slash names a folder even when it has not been created yet.
    if (IsExistingDirectory(path) || EqualNoCase(GetFileNamePart(path), kProjectText) ||
        (!path.empty() && path.back() == '/'))
        return DocumentKind::SetSource;
    return DocumentKind::StageText;
}

std::string CEditDocument::DisplayName() const {
    // A document that has not been saved has no path; this text goes through the translator.
    if (m_strPath.empty()) return Tr("Untitled");
    std::string name = GetFileNamePart(m_strPath);
    if (Kind() == DocumentKind::SetSource) {
        // The folder names a set of text sources better than its project.txt does.
        std::string dir = SourceFolder(m_strPath);
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        name = GetFileNamePart(dir) + "/";
    }
    return name;
}

// ---- CStageDocument ----

std::unique_ptr<CStageDocument> CStageDocument::New(DocumentKind kind) {
    auto doc = std::unique_ptr<CStageDocument>(new CStageDocument);
    // A stage document has two forms, text and the game's map format; a request for any other kind
    // gives the latter.
    doc->m_kind = kind == DocumentKind::StageText ? kind : DocumentKind::Stage;
    doc->m_pMap = new CQuilEditDoc;
    // A new document starts as unchanged, although it has no file yet.
    doc->m_history.MarkSaved();
    return doc;
}

// Builds a document from bytes already in memory; the name is used in messages only. The path
// stays empty, and Open fills it in once loading has succeeded. Kinds other than StageText are
// read as the game's map format.
std::unique_ptr<CStageDocument> CStageDocument::FromBytes(const std::vector<uint8_t>& bytes,
                                                          DocumentKind kind,
                                                          const std::string& name,
                                                          std::string* error) {
    auto doc = std::unique_ptr<CStageDocument>(new CStageDocument);
    if (kind == DocumentKind::StageText) {
        doc->m_kind = kind;
        // The text is kept as loaded because Bytes later updates it with the edited map instead of
        // formatting a new one.
        doc->m_loadedText.assign(bytes.begin(), bytes.end());
        try {
            doc->m_pMap = ParseStageText(doc->m_loadedText, name);
        } catch (const TextError& e) {
            Fail(error, e.what());
            return nullptr;
        }
    } else {
        doc->m_kind = DocumentKind::Stage;
        doc->m_pMap = LoadMapBytes(bytes, name, error);
        if (!doc->m_pMap) return nullptr;
    }
    doc->m_history.MarkSaved();
    return doc;
}

std::unique_ptr<CStageDocument> CStageDocument::Open(const std::string& path, std::string* error) {
    auto kind = KindOfFile(path, error);
    if (!kind) return nullptr;
    // Sets and projects are turned away here, because FromBytes would take their bytes for a map
    // and report a damaged file instead of the wrong kind.
    if (*kind != DocumentKind::Stage && *kind != DocumentKind::StageText) {
        Fail(error, path + ": not a single stage");
        return nullptr;
    }
    auto bytes = ReadFile(path, error);
    if (!bytes) return nullptr;
    auto doc = FromBytes(*bytes, *kind, path, error);
    if (doc) doc->m_strPath = path;
    return doc;
}

std::vector<uint8_t> CStageDocument::Bytes(DocumentKind kind) const {
    // An empty loaded text means there is nothing to update, as for a new stage or one last kept
    // in map format, so the text is formatted from scratch.
    if (kind == DocumentKind::StageText)
        return ToBytes(m_loadedText.empty() ? FormatStageText(*m_pMap)
                                            : UpdateStageText(m_loadedText, *m_pMap));
    return StoreMapDocument(*m_pMap);
}

bool CStageDocument::Save(const std::string& pathIn, std::string* error, const AskYesNo&) {
    // An empty argument means saving to the document's own path.
    const std::string path = pathIn.empty() ? m_strPath : pathIn;
    if (path.empty()) return Fail(error, "no file name to save to");
    // Saving to the same path keeps the form the file was opened in, whatever its extension. Only
    // a new path chooses the form by name: ".qmp" gives the map format and other names give text.
    const DocumentKind kind =
        path == m_strPath ? m_kind
                          : (KindForSaving(path) == DocumentKind::Stage ? DocumentKind::Stage
                                                                        : DocumentKind::StageText);
    std::vector<uint8_t> bytes = Bytes(kind);
    if (kind == DocumentKind::StageText) {
        std::string text(bytes.begin(), bytes.end());
        try {
            // The text is parsed again with the parser that opens it, and the result must equal
            // the edited map; otherwise nothing is written and the file on disk stays as it was.
            CRefPtr<CQuilEditDoc> back = ParseStageText(text, GetFileNamePart(path));
            if (!SameMap(*back, *m_pMap))
                return Fail(error, "the saved text would not read back as the stage is edited");
        } catch (const TextError& e) {
            return Fail(error, e.what());
        }
        // And the map it builds is one the game loads.
        if (!VerifyMap(StoreMapDocument(*m_pMap), *m_pMap, "", error)) return false;
        if (!WriteFile(path, bytes, error)) return false;
        // What was written becomes the base for the next update. This waits for the write, so
        // after a failed save the document still matches the old file.
        m_loadedText = std::move(text);
    } else {
        if (!VerifyMap(bytes, *m_pMap, "", error)) return false;
        if (!WriteFile(path, bytes, error)) return false;
        // The file is now in map format, so no text remains to update; a later save as text
        // formats a new one.
        m_loadedText.clear();
    }
    // Reached only after a successful write: kind, path and saved mark change together.
    m_kind = kind;
    m_strPath = path;
    m_history.MarkSaved();
    return true;
}

// ---- CStageSetDocument ----

std::unique_ptr<CStageSetDocument> CStageSetDocument::New(DocumentKind kind) {
    auto doc = std::unique_ptr<CStageSetDocument>(new CStageSetDocument);
    // As with a single stage there are two forms, and a kind other than SetSource gives a package.
    doc->m_kind = kind == DocumentKind::SetSource ? kind : DocumentKind::StageSet;
    auto stage = std::make_shared<SetStage>();
    stage->map = new CQuilEditDoc;
    // Follows the pattern of FreeName("stage"), so the first stage added to this set becomes
    // "stage-2.qmp".
    stage->name = "stage-1.qmp";
    stage->mode = DefaultStageMode(0);
    doc->m_stages.push_back(stage);
    doc->m_history.MarkSaved();
    return doc;
}

// Reads the project entry first, because its stage list says how many stage entries to read. Stage
// i lies under the id kStageEntryBase + i. A failure at any entry drops the half-built document
// and returns null, so callers never get a set with stages missing.
std::unique_ptr<CStageSetDocument> CStageSetDocument::FromPackage(const std::vector<uint8_t>& bytes,
                                                                  const std::string& name,
                                                                  std::string* error) {
    auto doc = std::unique_ptr<CStageSetDocument>(new CStageSetDocument);
    doc->m_kind = DocumentKind::StageSet;
    try {
        CMemFile image(bytes.data(), bytes.size());
        CPackageReader package;
        package.Open(&image);
        // Reads one entry and keeps it in both forms: the packed bytes as they lay in the file,
        // returned through the parameter, and the plain bytes as the result. PackageBytes compares
        // the plain form to decide whether the packed one can be written again.
        auto unpack = [&](uint32_t id, std::vector<uint8_t>& packed, uint16_t& mode) {
            CMemFile raw, plain;
            package.ReadEntry(id, &raw);
            packed.assign(raw.Data(), raw.Data() + raw.Size());
            // The mode is taken from the packed stream's header, since the plain bytes do not
            // carry it.
            mode = ReadPackedStreamHeader(packed.data(), packed.size()).mode;
            UnpackStream(&plain, &raw);
            // Hands over the unpacked buffer, since plain is gone when the lambda returns.
            return plain.Detach();
        };
        doc->m_loadedProjectPlain =
            unpack(kProjectEntryId, doc->m_loadedProjectPacked, doc->m_loadedProjectMode);
        doc->m_projectMode = doc->m_loadedProjectMode;
        CQuilPrjDoc project;
        LoadProject(doc->m_loadedProjectPlain, project);
        doc->m_fields = {project.m_nLives, project.m_strEndingText, project.m_strSpareText};
        for (int i = 0; i < project.GetStageCount(); ++i) {
            auto stage = std::make_shared<SetStage>();
            stage->name = project.m_entries[i].name;
            // Name and flag come from the project, not from the stage's own entry.
            stage->flag = project.m_entries[i].flag;
            stage->loadedPlain = unpack(kStageEntryBase + static_cast<uint32_t>(i),
                                        stage->loadedPacked, stage->mode);
            CMemFile plain(stage->loadedPlain.data(), stage->loadedPlain.size());
            LoadMapDocument(plain, stage->map);
            doc->m_stages.push_back(std::move(stage));
        }
        const uint8_t* header = package.GetHeader();
        // BuildPackage writes the first 16 bytes anew on saving; the rest of the header is kept to
        // be put back then.
        doc->m_headerRest.assign(header + 16, header + CPackageReader::kHeaderSize);
        // Entries the game never reads stay in the file; ids the stages use are rewritten.
        std::set<uint32_t> seen;
        for (const PackageEntry& e : package.GetEntries()) {
            // With a repeated id only the first entry counts and later ones are dropped.
            if (!seen.insert(e.id).second) continue;
            // Recorded before the skip below, so entries that are rewritten keep their reserved
            // value too.
            doc->m_reserved.push_back({e.id, e.reserved});
            // The whole range of 65536 stage ids is left out of the extras, even an id past the
            // present stage count: kept as an extra, it would clash with a stage added there
            // later.
            if (e.id == kProjectEntryId ||
                (e.id >= kStageEntryBase && e.id < kStageEntryBase + 0x10000))
                continue;
            CMemFile raw;
            package.ReadEntry(e.id, &raw);
            doc->m_extraEntries.push_back(
                {e.id, std::vector<uint8_t>(raw.Data(), raw.Data() + raw.Size())});
        }
    } catch (const CException& e) {
        Fail(error, (name.empty() ? "" : name + ": ") + ErrorOf(e));
        // Sizes come from the file, so a damaged one can ask for more memory than there is; that
        // is reported like any other failure to open.
        return nullptr;
    } catch (const std::bad_alloc&) {
        Fail(error, (name.empty() ? "" : name + ": ") + "too large to open");
        return nullptr;
    }
    doc->m_history.MarkSaved();
    return doc;
}

// Opens a package through FromPackage. A folder or its project.txt is read as text sources: first
// the project text, then each stage file it names, relative to the folder. The first file that
// cannot be read or parsed ends the whole opening.
std::unique_ptr<CStageSetDocument> CStageSetDocument::Open(const std::string& path,
                                                           std::string* error) {
    auto kind = KindOfFile(path, error);
    if (!kind) return nullptr;
    if (*kind == DocumentKind::StageSet) {
        auto bytes = ReadFile(path, error);
        if (!bytes) return nullptr;
        auto doc = FromPackage(*bytes, path, error);
        if (doc) doc->m_strPath = path;
        return doc;
    }
    if (*kind != DocumentKind::SetSource) {
        Fail(error, path + ": not a stage set");
        return nullptr;
    }
    const std::string dir = SourceFolder(path);
    const std::string projectPath = InFolder(dir, kProjectText);
    auto projectBytes = ReadFile(projectPath, error);
    if (!projectBytes) return nullptr;
    auto doc = std::unique_ptr<CStageSetDocument>(new CStageSetDocument);
    doc->m_kind = DocumentKind::SetSource;
    // Kept so that SaveSources can update this text instead of formatting a new one.
    doc->m_loadedProjectText.assign(projectBytes->begin(), projectBytes->end());
    try {
        ProjectSource source = ParseProjectText(doc->m_loadedProjectText, projectPath);
        doc->m_fields = {source.lives, source.endingText, source.spareText};
        // No packed project was loaded, so both modes start equal and PackageBytes packs the
        // project afresh.
        doc->m_projectMode = doc->m_loadedProjectMode = source.mode;
        doc->m_trailing = source.trailing;
        for (StageSource& s : source.stages) {
            auto stage = std::make_shared<SetStage>();
            stage->name = s.name;
            stage->flag = s.flag;
            stage->mode = s.mode;
            stage->file = s.file;
            // Line, source line and leading text tie the stage to its place in the project text;
            // SaveSources hands them back when it updates that text.
            stage->line = s.line;
            stage->sourceLine = s.sourceLine;
            stage->leading = s.leading;
            const std::string stagePath = InFolder(dir, s.file);
            auto text = ReadFile(stagePath, error);
            if (!text) {
                if (error) *error = projectPath + ":" + std::to_string(s.line) + ": " + *error;
                return nullptr;
            }
            stage->loadedText.assign(text->begin(), text->end());
            stage->map = ParseStageText(stage->loadedText, stagePath);
            doc->m_stages.push_back(std::move(stage));
        }
    } catch (const TextError& e) {
        Fail(error, e.what());
        return nullptr;
    }
    // The folder is stored even when project.txt was the path given.
    doc->m_strPath = dir;
    doc->m_history.MarkSaved();
    return doc;
}

// Takes a snapshot for undo. The stages are shared, not copied, while number and mode are saved
// beside them, because those two change with a stage's place and the shared object holds only the
// present value.
CStageSetDocument::ListState CStageSetDocument::CurrentList() const {
    ListState state{m_stages, {}, {}};
    for (const auto& s : m_stages) {
        state.numbers.push_back(s->map->m_nStageNumber);
        state.modes.push_back(s->mode);
    }
    return state;
}

// Puts a snapshot back. The three vectors run in parallel and must have the same length. Since the
// same stage objects return, older undo steps that hold a pointer to one still act on the stage in
// the list.
void CStageSetDocument::ApplyList(const ListState& state) {
    m_stages = state.stages;
    for (size_t i = 0; i < m_stages.size(); ++i) {
        m_stages[i]->map->m_nStageNumber = state.numbers[i];
        m_stages[i]->mode = state.modes[i];
    }
}

// Changes the list as one undoable step. The i-th item of order is the place the stage now at i
// had before, or -1 for a new stage, and needs as many items as stages. Moving stage 2 of three to
// the front gives {2, 0, 1}: a stage numbered 2 is renumbered 0, and those numbered 0 and 1 become
// 1 and 2.
void CStageSetDocument::PushList(std::vector<std::shared_ptr<SetStage>> stages,
                                 const std::vector<int>& order, std::string name) {
    ListState before = CurrentList();
    ListState after{std::move(stages), {}, {}};
    for (size_t i = 0; i < after.stages.size(); ++i) {
        int32_t number = after.stages[i]->map->m_nStageNumber;
        uint16_t mode = after.stages[i]->mode;
        // Bound to its old place: bound to its new one now.
        if (order[i] >= 0 && number == order[i]) number = static_cast<int32_t>(i);
        // The mode follows the same rule: a default for the old place becomes the default for the
        // new one, and another mode is left alone.
        if (order[i] >= 0 && mode == DefaultStageMode(static_cast<size_t>(order[i])))
            mode = DefaultStageMode(i);
        after.numbers.push_back(number);
        after.modes.push_back(mode);
    }
    // Applied before the push, as in the other edits here; the pushed closures serve undo and
    // redo. They hold the snapshots by value, which keeps a removed stage alive for as long as the
    // step exists.
    ApplyList(after);
    m_history.Push({std::move(name), [this, before] { ApplyList(before); },
                    [this, after] { ApplyList(after); }});
}

std::string CStageSetDocument::FreeName(const std::string& stem) const {
    // Takes the lowest free number. The loop ends because the list is finite. For the stem
    // "stage-1" the first try is "stage-1-1.qmp". Names that differ only in case count as the
    // same.
    for (int n = 1;; ++n) {
        std::string name = stem + "-" + std::to_string(n) + ".qmp";
        bool used = std::any_of(m_stages.begin(), m_stages.end(),
                                [&](const auto& s) { return EqualNoCase(s->name, name); });
        if (!used) return name;
    }
}

bool CStageSetDocument::SetFields(const ProjectFields& fields) {
    // False means nothing changed and no undo step was made, either because the fields are equal
    // already or because lives is out of range.
    if (fields == m_fields || !FieldsFit(fields)) return false;
    ProjectFields before = m_fields;
    m_fields = fields;
    // The history gets the English text, not its translation; Tr is there so that xgettext finds
    // it.
    m_history.Push({Tr("Set settings").Id(), [this, before] { m_fields = before; },
                    [this, fields] { m_fields = fields; }});
    return true;
}

bool CStageSetDocument::SetStageEntry(int index, const std::string& name, int32_t flag) {
    // The flag must fit a signed byte.
    if (index < 0 || index >= StageCount() || flag < -128 || flag > 127) return false;
    // The undo steps share ownership of the stage instead of remembering its index, so they reach
    // the right one whatever its place. The name is not judged here; TextProblem refuses one that
    // cannot be stored when the set is saved.
    std::shared_ptr<SetStage> s = m_stages[index];
    if (s->name == name && s->flag == flag) return false;
    std::string oldName = s->name;
    int32_t oldFlag = s->flag;
    s->name = name;
    s->flag = flag;
    m_history.Push({Tr("Stage entry").Id(),
                    [s, oldName, oldFlag] {
                        s->name = oldName;
                        s->flag = oldFlag;
                    },
                    [s, name, flag] {
                        s->name = name;
                        s->flag = flag;
                    }});
    return true;
}

bool CStageSetDocument::AddStage(int index) {
    // An index equal to the count appends. The count stops at 65535.
    if (index < 0 || index > StageCount() || StageCount() >= 65535) return false;
    auto stage = std::make_shared<SetStage>();
    stage->map = new CQuilEditDoc;
    stage->name = FreeName("stage");
    stage->mode = DefaultStageMode(static_cast<size_t>(index));
    auto stages = m_stages;
    std::vector<int> order(stages.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    stages.insert(stages.begin() + index, stage);
    // Marks the new stage as having no old place, so PushList leaves its number and mode alone.
    // Adding at 1 in a list of three gives {0, -1, 1, 2}.
    order.insert(order.begin() + index, -1);
    PushList(std::move(stages), order, Tr("Add stage").Id());
    return true;
}

bool CStageSetDocument::RemoveStage(int index) {
    if (index < 0 || index >= StageCount()) return false;
    auto stages = m_stages;
    std::vector<int> order(stages.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    stages.erase(stages.begin() + index);
    // Erased at the same index as the stage, so both lists stay in step. Removing 1 of four leaves
    // {0, 2, 3}, and a stage numbered 2 is renumbered 1.
    order.erase(order.begin() + index);
    PushList(std::move(stages), order, Tr("Remove stage").Id());
    return true;
}

bool CStageSetDocument::DuplicateStage(int index) {
    if (index < 0 || index >= StageCount() || StageCount() >= 65535) return false;
    const SetStage& from = *m_stages[index];
    // Only map, name, flag and mode are copied. File name, loaded text and loaded bytes stay
    // empty, so the copy gets a text file of its own and is packed afresh.
    auto copy = std::make_shared<SetStage>();
    copy->map = CopyMap(*from.map);
    copy->name = FreeName(FileStem(from.name));
    copy->flag = from.flag;
    copy->mode = from.mode;
    auto stages = m_stages;
    std::vector<int> order(stages.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    stages.insert(stages.begin() + index + 1, copy);
    // The copy counts as coming from the original's place. Duplicating 1 of three gives {0, 1, 1,
    // 2}: the original keeps number 1, while the copy at place 2 has its 1 changed to 2.
    order.insert(order.begin() + index + 1, index);
    PushList(std::move(stages), order, Tr("Duplicate stage").Id());
    return true;
}

// The target is the index the stage has once the move is done. Moving 0 to 2 in a list of three
// gives the order {1, 2, 0}.
bool CStageSetDocument::MoveStage(int from, int to) {
    if (from < 0 || from >= StageCount() || to < 0 || to >= StageCount() || from == to)
        return false;
    auto stages = m_stages;
    std::vector<int> order(stages.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    auto s = stages[from];
    stages.erase(stages.begin() + from);
    stages.insert(stages.begin() + to, s);
    // The same erase and insert as on the stages, so order keeps naming each one's old place.
    order.erase(order.begin() + from);
    order.insert(order.begin() + to, from);
    PushList(std::move(stages), order, Tr("Move stage").Id());
    return true;
}

// Gathers what CheckStage finds in each stage, tagged with the stage's index, in list order.
std::vector<CStageSetDocument::SetProblem> CStageSetDocument::Problems() const {
    std::vector<SetProblem> problems;
    for (int i = 0; i < StageCount(); ++i)
        for (StageProblem& p : CheckStage(*m_stages[i]->map, i))
            problems.push_back({i, std::move(p)});
    return problems;
}

// Builds the package image in memory: the project, the stages in list order, then the extra
// entries. What was loaded but is not edited here, the rest of the header and the reserved values,
// is patched in afterwards. Nothing is checked or written; PackageProblem and Save do that.
std::vector<uint8_t> CStageSetDocument::PackageBytes() const {
    auto packed = [](const std::vector<uint8_t>& plain, uint16_t mode,
                     const std::vector<uint8_t>& loadedPlain, uint16_t loadedMode,
                     const std::vector<uint8_t>& loadedPacked) {
        // Packing the same plain bytes again need not give the same packed bytes, so the loaded
        // ones are used when they still fit. Empty loaded bytes mean the entry did not come from a
        // package.
        if (!loadedPacked.empty() && plain == loadedPlain && mode == loadedMode)
            return loadedPacked;
        return PackStream(plain.data(), plain.size(), ChooseEscapeByte(plain.data(), plain.size()),
                          mode);
    };
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> entries;
    std::vector<uint8_t> project = StoreProjectDocument(ProjectOf(m_fields, m_stages));
    entries.emplace_back(kProjectEntryId, packed(project, m_projectMode, m_loadedProjectPlain,
                                                 m_loadedProjectMode, m_loadedProjectPacked));
    for (size_t i = 0; i < m_stages.size(); ++i) {
        const SetStage& s = *m_stages[i];
        // A stage keeps its loaded bytes wherever it now stands: the entry holds no index.
        entries.emplace_back(
            kStageEntryBase + static_cast<uint32_t>(i),
            packed(StoreMapDocument(*s.map), s.mode, s.loadedPlain, s.mode, s.loadedPacked));
    }
    for (const auto& e : m_extraEntries) entries.push_back(e);
    std::vector<uint8_t> bytes = BuildPackage(entries);
    // Only a set read from a package has this part; for others the header stays as BuildPackage
    // made it.
    if (m_headerRest.size() == CPackageReader::kHeaderSize - 16)
        std::copy(m_headerRest.begin(), m_headerRest.end(), bytes.begin() + 16);
    for (size_t k = 0; k < entries.size(); ++k)
        for (const auto& [id, reserved] : m_reserved)
            if (id == entries[k].first) {
                // The reserved value lies 12 bytes into the entry's record. This counts on the
                // records standing in the order of the entries list, k-th for k-th. An id that was
                // not in the loaded file keeps what BuildPackage wrote.
                uint8_t* p = bytes.data() + CPackageReader::kHeaderSize +
                             k * CPackageReader::kEntrySize + 12;
                // Written low byte first: 0x01020304 is stored as 04 03 02 01.
                for (int b = 0; b < 4; ++b) p[b] = static_cast<uint8_t>(reserved >> (8 * b));
            }
    return bytes;
}

// Names the first text that cannot be stored, project texts before captions, or returns an empty
// string. Both ways of saving a set ask this before writing.
std::string CStageSetDocument::TextProblem() const {
    std::string reason = UnstorableProjectText(ProjectOf(m_fields, m_stages));
    for (int i = 0; i < StageCount() && reason.empty(); ++i) {
        reason = UnstorableMapText(*m_stages[i]->map);
        if (!reason.empty()) reason = "stage " + std::to_string(i) + ": " + reason;
    }
    return reason;
}

// Returns the reason the bytes must not be written, or an empty string. The texts come first,
// since their message names the field to correct; reading back would only show a difference.
std::string CStageSetDocument::PackageProblem(const std::vector<uint8_t>& bytes) const {
    std::string reason = TextProblem();
    if (!reason.empty()) return reason;
    // Read the package back as the game opens a set, stage by stage.
    try {
        CMemFile image(bytes.data(), bytes.size());
        CPackageReader package;
        package.Open(&image);
        CQuilPrjDoc back;
        LoadProject(ReadUnpackedEntry(package, kProjectEntryId), back);
        if (!SameProject(back, ProjectOf(m_fields, m_stages)))
            return "the saved project would not read back as it is edited";
        // Checks the stages of the package as a set, before each one is compared with its edited
        // map below.
        CheckStages(package, back.GetStageCount());
        for (int i = 0; i < StageCount(); ++i) {
            std::vector<uint8_t> plain =
                ReadUnpackedEntry(package, kStageEntryBase + static_cast<uint32_t>(i));
            // Compares the unpacked entry with the map in the editor, so an error in packing or in
            // the order of entries shows here and not after the file is replaced.
            if (!VerifyMap(plain, *m_stages[i]->map, "stage " + std::to_string(i) + ": ", &reason))
                return reason;
        }
    } catch (const CException& e) {
        return ErrorOf(e);
    }
    return {};
}

bool CStageSetDocument::Save(const std::string& pathIn, std::string* error, const AskYesNo&) {
    const std::string path = pathIn.empty() ? m_strPath : pathIn;
    if (path.empty()) return Fail(error, "no file name to save to");
    // The present path keeps the present form; a new path is judged by its name. What does not
    // name a source folder or its project.txt is written as a package.
    const bool sources = path == m_strPath ? m_kind == DocumentKind::SetSource
                                           : KindForSaving(path) == DocumentKind::SetSource;
    if (sources) {
        std::string reason = TextProblem();
        if (!reason.empty()) return Fail(error, reason);
        return SaveSources(SourceFolder(path), error);
    }
    std::vector<uint8_t> bytes = PackageBytes();
    std::string reason = PackageProblem(bytes);
    if (!reason.empty()) return Fail(error, reason);
    // The file is written only after the check, and the document takes on the new path and kind
    // only after the write.
    if (!WriteFile(path, bytes, error)) return false;
    m_kind = DocumentKind::StageSet;
    m_strPath = path;
    m_history.MarkSaved();
    return true;
}

// Saves the set as a folder of text files in steps: choose file names, build and read back the
// project text, build and read back each stage text, then write, and last update the document. A
// return before the writing starts leaves the folder's files and the document as they were.
bool CStageSetDocument::SaveSources(const std::string& dir, std::string* error) {
    // Each stage needs a text file: the one it was read from, else one named after its
    // entry, never one another stage of the set already uses.
    std::set<std::string> used;
    // Names in use are gathered from the whole list first, so a new stage early in the list cannot
    // take the file of a later one.
    for (const auto& s : m_stages)
        if (!s->file.empty()) used.insert(s->file);
    std::vector<std::string> files;
    for (const auto& s : m_stages) {
        std::string file = s->file;
        if (file.empty()) {
            std::string stem = FileStem(s->name);
            // The stem "project" is barred because its file would be project.txt itself. A stem
            // that is empty, starts with a dot or has characters other than letters, digits, '-',
            // '_' and '.' is replaced by "stage".
            bool plain = !stem.empty() && stem[0] != '.' && !EqualNoCase(stem, "project");
            for (char c : stem)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' &&
                    c != '.')
                    plain = false;
            if (!plain) stem = "stage";
            file = stem + ".txt";
            // Numbering starts at 2 because the name without a number is the first: stage.txt,
            // then stage-2.txt, then stage-3.txt.
            for (int n = 2; used.count(file); ++n) file = stem + "-" + std::to_string(n) + ".txt";
            used.insert(file);
        }
        files.push_back(file);
    }
    ProjectSource source;
    source.lives = m_fields.lives;
    source.endingText = m_fields.endingText;
    source.spareText = m_fields.spareText;
    source.mode = m_projectMode;
    source.trailing = m_trailing;
    for (size_t i = 0; i < m_stages.size(); ++i) {
        const SetStage& s = *m_stages[i];
        StageSource st;
        st.file = files[i];
        st.name = s.name;
        st.flag = s.flag;
        st.mode = s.mode;
        // Only a stage that was read from this file has a place in the loaded project text; a new
        // one leaves these fields at their defaults.
        if (st.file == s.file) {
            st.line = s.line;
            st.sourceLine = s.sourceLine;
            st.leading = s.leading;
        }
        source.stages.push_back(std::move(st));
    }
    // The loaded text is updated when there is one; a set that was new or came from a package gets
    // a freshly formatted text.
    const std::string projectText = m_loadedProjectText.empty()
                                        ? FormatProjectText(source)
                                        : UpdateProjectText(m_loadedProjectText, source);
    const std::string projectPath = InFolder(dir, kProjectText);
    // Everything is checked before anything is written.
    ProjectSource back;
    try {
        back = ParseProjectText(projectText, projectPath);
        if (!SameProject(ProjectOfSource(back), ProjectOf(m_fields, m_stages)) ||
            back.mode != m_projectMode)
            return Fail(error, "the saved project text would not read back as it is edited");
        // SameProject compares neither file names nor modes of stages, so those are compared here.
        for (size_t i = 0; i < back.stages.size(); ++i)
            if (back.stages[i].file != files[i] || back.stages[i].mode != m_stages[i]->mode)
                return Fail(error, "the saved project text would not read back as it is edited");
    } catch (const TextError& e) {
        return Fail(error, e.what());
    }
    std::vector<std::string> texts;
    for (size_t i = 0; i < m_stages.size(); ++i) {
        const SetStage& s = *m_stages[i];
        std::string text =
            s.loadedText.empty() ? FormatStageText(*s.map) : UpdateStageText(s.loadedText, *s.map);
        try {
            CRefPtr<CQuilEditDoc> back = ParseStageText(text, InFolder(dir, files[i]));
            if (!SameMap(*back, *s.map))
                return Fail(error,
                            files[i] + ": the saved text would not read back as it is edited");
        } catch (const TextError& e) {
            return Fail(error, e.what());
        }
        // A stage text that reads back well must also give a map the game loads, so the binary
        // form is checked too, although it is not written here.
        if (!VerifyMap(StoreMapDocument(*s.map), *s.map, files[i] + ": ", error)) return false;
        texts.push_back(std::move(text));
    }
    // Two stages read from one text share it; written differently, one would be lost.
    for (size_t i = 0; i < files.size(); ++i)
        for (size_t k = i + 1; k < files.size(); ++k)
            if (files[i] == files[k] && texts[i] != texts[k])
                return Fail(error, files[i] + ": stages " + std::to_string(i) + " and " +
                                       std::to_string(k) +
                                       " are both kept in this file but now differ");
    if (!EnsureDirectory(dir)) return Fail(error, dir + ": cannot create the folder");
    // Worked out before the document's path changes. It tells whether the loaded texts are the
    // contents of this very folder.
    const bool sameFolder =
        !m_strPath.empty() && m_kind == DocumentKind::SetSource && SourceFolder(m_strPath) == dir;
    for (size_t i = 0; i < m_stages.size(); ++i) {
        SetStage& s = *m_stages[i];
        // A stage file is skipped only if folder, name and text are all unchanged. In another
        // folder each file is written, since the loaded text says nothing about what lies there.
        if (!(sameFolder && files[i] == s.file && texts[i] == s.loadedText) &&
            !WriteFile(InFolder(dir, files[i]), ToBytes(texts[i]), error))
            return false;
    }
    // The project text goes last, so by then the stage files it names have been written or were
    // already in place.
    if (!(sameFolder && projectText == m_loadedProjectText) &&
        !WriteFile(projectPath, ToBytes(projectText), error))
        return false;
    // Only now is the folder what the document says it is; the stage lines are where the
    // new project text has them.
    for (size_t i = 0; i < m_stages.size(); ++i) {
        SetStage& s = *m_stages[i];
        s.file = files[i];
        s.line = back.stages[i].line;
        s.sourceLine = back.stages[i].sourceLine;
        s.leading = back.stages[i].leading;
        // The written text becomes the base for the next update and for the unchanged test above.
        s.loadedText = std::move(texts[i]);
    }
    m_trailing = back.trailing;
    m_loadedProjectText = projectText;
    m_kind = DocumentKind::SetSource;
    m_strPath = dir;
    m_history.MarkSaved();
    return true;
}

// ---- CProjectDocument ----

std::unique_ptr<CProjectDocument> CProjectDocument::FromBytes(const std::vector<uint8_t>& bytes,
                                                              const std::string& name,
                                                              std::string* error) {
    // Only the list of entries is read here; the stage files it names are not opened.
    auto doc = std::unique_ptr<CProjectDocument>(new CProjectDocument);
    try {
        LoadProject(bytes, doc->m_project);
    } catch (const CException& e) {
        Fail(error, (name.empty() ? "" : name + ": ") + ErrorOf(e));
        return nullptr;
    }
    doc->m_history.MarkSaved();
    return doc;
}

std::unique_ptr<CProjectDocument> CProjectDocument::Open(const std::string& path,
                                                         std::string* error) {
    auto bytes = ReadFile(path, error);
    if (!bytes) return nullptr;
    auto doc = FromBytes(*bytes, path, error);
    if (!doc) return nullptr;
    // The location is set after loading, because the bytes do not say where they came from.
    // EntryPath needs it to resolve relative names.
    doc->m_project.SetLocation(path);
    doc->m_strPath = path;
    return doc;
}

std::unique_ptr<CProjectDocument> CProjectDocument::New(const ChooseNewProjectFile& choose,
                                                        std::string* error) {
    // Cleared first, so null with an empty error means that no file was chosen, while null with a
    // text means that saving failed.
    if (error) error->clear();
    std::optional<std::string> path = choose ? choose(NewProjectDialog{}) : std::nullopt;
    if (!path) return nullptr;
    auto doc = std::unique_ptr<CProjectDocument>(new CProjectDocument);
    // The empty project is written at once, so a new project document has a file and a folder from
    // the start.
    if (!doc->Save(*path, error)) return nullptr;
    return doc;
}

ProjectFields CProjectDocument::Fields() const {
    return {m_project.m_nLives, m_project.m_strEndingText, m_project.m_strSpareText};
}

// Gives the path of an entry's stage file. An index out of range gives an empty string. A name
// that starts with '/' is used as it stands, and so is any name while the project has no folder;
// others are joined to the project's folder.
std::string CProjectDocument::EntryPath(int index) const {
    if (index < 0 || index >= m_project.GetStageCount()) return {};
    const std::string& name = m_project.m_entries[index].name;
    if (BaseDir().empty() || (!name.empty() && name[0] == '/')) return name;
    return AddTrailingBackslash(BaseDir()) + name;
}

// Makes one undoable step from whole copies of the project before and after the edit, so the
// callers need only change a copy and pass it in.
void CProjectDocument::PushProject(const CQuilPrjDoc& after, std::string name) {
    CQuilPrjDoc before = m_project;
    // Copies the four edited fields and leaves the location alone. Assigning the whole project
    // would make an undo after saving elsewhere bring back the old folder, and relative names
    // would resolve there.
    auto restore = [this](const CQuilPrjDoc& p) {
        m_project.m_entries = p.m_entries;
        m_project.m_nLives = p.m_nLives;
        m_project.m_strEndingText = p.m_strEndingText;
        m_project.m_strSpareText = p.m_strSpareText;
    };
    restore(after);
    m_history.Push({std::move(name), [restore, before] { restore(before); },
                    [restore, after] { restore(after); }});
}

bool CProjectDocument::SetFields(const ProjectFields& fields) {
    // Unchanged or unstorable fields make no undo step.
    if (fields == Fields() || !FieldsFit(fields)) return false;
    CQuilPrjDoc after = m_project;
    after.m_nLives = fields.lives;
    after.m_strEndingText = fields.endingText;
    after.m_strSpareText = fields.spareText;
    PushProject(after, Tr("Project settings").Id());
    return true;
}

bool CProjectDocument::SetEntry(int index, const std::string& name, int32_t flag) {
    // The same signed-byte range for the flag as in a stage set's entries.
    if (index < 0 || index >= m_project.GetStageCount() || flag < -128 || flag > 127) return false;
    const ProjectEntry& e = m_project.m_entries[index];
    if (e.name == name && e.flag == flag) return false;
    CQuilPrjDoc after = m_project;
    after.m_entries[index] = {name, flag};
    PushProject(after, Tr("Stage entry").Id());
    return true;
}

bool CProjectDocument::AddEntry(int index, const std::string& name) {
    // An index equal to the count appends, and the count stops at 65535, as for a stage set.
    if (index < 0 || index > m_project.GetStageCount() || m_project.GetStageCount() >= 65535)
        return false;
    CQuilPrjDoc after = m_project;
    // A new entry starts with flag 1.
    after.m_entries.insert(after.m_entries.begin() + index, ProjectEntry{name, 1});
    PushProject(after, Tr("Add stage").Id());
    return true;
}

bool CProjectDocument::RemoveEntry(int index) {
    if (index < 0 || index >= m_project.GetStageCount()) return false;
    // The edit is made on a copy, so the present project is still whole when PushProject takes its
    // snapshot for undo.
    CQuilPrjDoc after = m_project;
    after.m_entries.erase(after.m_entries.begin() + index);
    PushProject(after, Tr("Remove stage").Id());
    return true;
}

bool CProjectDocument::MoveEntry(int from, int to) {
    const int n = m_project.GetStageCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return false;
    CQuilPrjDoc after = m_project;
    ProjectEntry e = after.m_entries[from];
    after.m_entries.erase(after.m_entries.begin() + from);
    // Inserted after the erase, so the target is the final index: moving 0 to 2 in a, b, c gives
    // b, c, a.
    after.m_entries.insert(after.m_entries.begin() + to, e);
    PushProject(after, Tr("Move stage").Id());
    return true;
}

// False with an empty error means that the question about the new folder was answered with no;
// each real failure sets a text.
bool CProjectDocument::Save(const std::string& pathIn, std::string* error, const AskYesNo& ask) {
    if (error) error->clear();
    const std::string path = pathIn.empty() ? m_strPath : pathIn;
    if (path.empty()) return Fail(error, "no file name to save to");
    // Relative entry names resolve against the project's folder, so saving into another one
    // changes which files they mean. The question is asked only when there was a folder before, it
    // differs by more than case, and the caller passed a way to ask; without one the save goes on.
    if (!BaseDir().empty() && !EqualNoCase(BaseDir(), GetDirectoryPart(path)) && ask &&
        !ask(CQuilPrjDoc::kMoveFolderQuestion))
        return false;
    std::string reason = UnstorableProjectText(m_project);
    if (!reason.empty()) return Fail(error, reason);
    std::vector<uint8_t> bytes = Bytes();
    try {
        CQuilPrjDoc back;
        // Read back with the loader used for opening, so a project that would return changed is
        // refused before the old file is replaced.
        LoadProject(bytes, back);
        if (!SameProject(back, m_project))
            return Fail(error, "the saved project would not read back as it is edited");
    } catch (const CException& e) {
        return Fail(error, ErrorOf(e));
    }
    if (!WriteFile(path, bytes, error)) return false;
    // From here on relative entry names resolve against the new folder.
    m_project.SetLocation(path);
    m_strPath = path;
    m_history.MarkSaved();
    return true;
}

// Finds the kind and hands the path to the class that holds it. The stage and stage-set classes
// look at the kind again, since they can also be opened directly.
std::unique_ptr<CEditDocument> OpenDocument(const std::string& path, std::string* error) {
    auto kind = KindOfFile(path, error);
    if (!kind) return nullptr;
    switch (*kind) {
        case DocumentKind::Stage:
        case DocumentKind::StageText:
            return CStageDocument::Open(path, error);
        case DocumentKind::StageSet:
        case DocumentKind::SetSource:
            return CStageSetDocument::Open(path, error);
        case DocumentKind::Project:
            return CProjectDocument::Open(path, error);
    }
    // Each kind returns above; this covers a value outside the enumeration.
    return nullptr;
}
