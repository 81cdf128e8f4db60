/*
 * Opens a stage set by reading the whole file into memory, loading its project and trial-loading
 * its maps, then keeps that set's progress and records. The steps of an opening feed each other:
 * the CRC taken from the bytes identifies both the progress record and the records file, the
 * package reads from the in-memory image, and the project gives the stage count that the map check
 * and the progress limits need. The path is cleared when loading begins and set again only once
 * the maps have passed, so SaveRecords can take an empty path as "no set open".
 */
#include "stage/StageSet.h"

#include <cstdio>
#include <new>

#include "base/Archive.h"
#include "base/FileReplace.h"
#include "base/Paths.h"
#include "stage/Messages.h"

CStageNumberException::CStageNumberException(int index, int stored)
    : CException(kBadStageDataMessage), m_nIndex(index), m_nStored(stored) {}

void CheckStages(CPackageReader& package, int stageCount) {
    for (int i = 0; i < stageCount; ++i) {
        CMemFile plain(ReadUnpackedEntry(package, kStageEntryBase + static_cast<uint32_t>(i)));
        CRefPtr<CQuilEditDoc> map;
        LoadMapDocument(plain, map);
        // A negative stored number fits any position. At i = 2, a stored -1 or 2 passes and a
        // stored 3 raises.
        if (map->m_nStageNumber >= 0 && map->m_nStageNumber != i)
            throw CStageNumberException(i, map->m_nStageNumber);
    }
}

std::string CStageSet::SaveFilePath(const std::string& stageSetPath) {
    // Sets with the same file name in different folders share one save file; the CRC key keeps
    // their records apart in it.
    return GetUserDataDirectory() + "savedata/" +
           ReplaceExtension(GetFileNamePart(stageSetPath), ".sav");
}

bool CStageSet::OpenStageSet(const std::string& path, const std::function<void()>& errorStop) {
    if (!IsExistingFile(path)) {
        ShowStageMessage(FormatString(kNotFoundMessage, path), MessageIcon::Warning);
        return false;
    }
    std::string error;
    try {
        m_strPath.clear();
        std::vector<uint8_t> bytes = CFile::ReadAll(path);
        // Without the folder the record is simply not kept; the set still plays.
        const std::string saveDir = GetUserDataDirectory() + "savedata";
        EnsureDirectory(saveDir);
        RemoveStaleReplacements(saveDir, ".sav");
        // Must come before the move below, which takes the bytes away.
        m_saveData.Attach(SaveFilePath(path), bytes.data(), bytes.size());
        m_fileImage = CMemFile(std::move(bytes));
        m_package.Open(&m_fileImage);

        // Held locally until the stages pass, so a failed load never replaces m_pProject.
        auto project = std::make_unique<CQuilPrjDoc>();
        CMemFile plain(ReadUnpackedEntry(m_package, kProjectEntryId));
        {
            CArchive ar(plain, CArchive::load, 4096);
            project->Serialize(ar);
        }
        // Damage anywhere in the set is found now, not when the player reaches it.
        CheckStages(m_package, project->GetStageCount());
        // LoadProgress checks its numbers against GetStageCount, which reads this project.
        m_pProject = std::move(project);

        m_strPath = path;
        m_nStageIndex = 0;
        m_nFurthest = 0;
        LoadProgress();
        OpenRecords(GetFileNamePart(path));
        return true;
    } catch (const CException& e) {
        error = e.GetErrorMessage();
    } catch (const std::bad_alloc&) {
        error = Tr("Not enough memory.");
    }
    ShowStageMessage(kReadErrorMessage + ClipErrorText(error), MessageIcon::Error);
    m_strPath.clear();
    if (errorStop) errorStop();
    return false;
}

void CStageSet::OpenRecords(const std::string& fileName) {
    m_strRecordsDir = RecordsDirectory();
    if (EnsureDirectory(m_strRecordsDir)) {
        RemoveStaleReplacements(m_strRecordsDir, ".records");
        RemoveStaleTempFilesNamed(m_strRecordsDir, ".replay-");
    }
    const RecordsLoadResult loaded =
        LoadRecords(m_strRecordsDir, m_saveData.GetCrc(), fileName, m_records);
    // A file set aside still leaves records to be written; only an unusable one blocks
    // SaveRecords.
    m_bRecordsKept = loaded.outcome != RecordsLoad::Unusable;
    if (loaded.outcome == RecordsLoad::SetAside)
        ShowStageMessage(
            kRecordsSetAsideMessage + loaded.asidePath + "\n" + ClipErrorText(loaded.error),
            MessageIcon::Warning);
    else if (loaded.outcome == RecordsLoad::Unusable)
        std::fprintf(stderr, "records: %s\n", loaded.error.c_str());
}

bool CStageSet::SaveRecords() {
    if (!m_bRecordsKept || m_strPath.empty()) return false;
    std::string error;
    if (::SaveRecords(m_strRecordsDir, m_records, &error)) return true;
    std::fprintf(stderr, "records: %s\n", error.c_str());
    ReportRecordsFailure();
    return false;
}

void CStageSet::LoadStage(int index, CRefPtr<CQuilEditDoc>& map) {
    CMemFile plain(ReadUnpackedEntry(m_package, kStageEntryBase + static_cast<uint32_t>(index)));
    LoadMapDocument(plain, map);
}

void CStageSet::SaveProgress() {
    // Replaying never lowers the furthest stage: with furthest 5 and index 2, the record written
    // is {5, 2}.
    if (m_nStageIndex > m_nFurthest) m_nFurthest = m_nStageIndex;
    if (m_nFurthest > 0 && !m_saveData.GetPath().empty() &&
        !m_saveData.Write(m_nFurthest, m_nStageIndex))
        ReportSaveFailure();
}

void CStageSet::LoadProgress() {
    m_nFurthest = 0;
    m_nStageIndex = 0;
    // The result can be ignored because a failed read leaves the zeros set above.
    m_saveData.Read(m_nFurthest, m_nStageIndex);
    // A record deciphers to any numbers at all; below the first stage there is nothing to
    // continue from, and the title could never start one.
    if (m_nFurthest < 0) m_nFurthest = 0;
    if (m_nStageIndex < 0) m_nStageIndex = 0;
    int count = GetStageCount();
    // A number equal to the count is accepted: with 10 stages, 10 stays, while 11 in either field
    // resets both.
    if (m_nFurthest > count || m_nStageIndex > count) {
        m_nFurthest = 0;
        m_nStageIndex = 0;
    }
}
