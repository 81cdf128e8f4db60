#include "stage/StageSet.h"

#include <new>

#include "base/Archive.h"
#include "base/Paths.h"
#include "stage/Messages.h"

std::string CStageSet::SaveFilePath(const std::string& stageSetPath) {
    return GetUserDataDirectory() + "savedata/" +
           ReplaceExtension(GetFileNamePart(stageSetPath), ".sav");
}

bool CStageSet::OpenStageSet(const std::string& path, const std::function<void()>& errorStop) {
    if (!IsExistingFile(path)) {
        ShowStageMessage(path + kNotFoundSuffix, MessageIcon::Warning);
        return false;
    }
    std::string error;
    try {
        m_strPath.clear();
        std::vector<uint8_t> bytes = CFile::ReadAll(path);
        // Without the folder the record is simply not kept; the set still plays.
        EnsureDirectory(GetUserDataDirectory() + "savedata");
        m_saveData.Attach(SaveFilePath(path), bytes.data(), bytes.size());
        m_fileImage = CMemFile(std::move(bytes));
        m_package.Open(&m_fileImage);

        auto project = std::make_unique<CQuilPrjDoc>();
        CMemFile plain(ReadUnpackedEntry(m_package, kProjectEntryId));
        {
            CArchive ar(plain, CArchive::load, 4096);
            project->Serialize(ar);
        }
        m_pProject = std::move(project);

        m_strPath = path;
        m_nStageIndex = 0;
        m_nFurthest = 0;
        LoadProgress();
        return true;
    } catch (const CException& e) {
        error = e.GetErrorMessage();
    } catch (const std::bad_alloc&) {
        error = "メモリが不足しています。";
    }
    ShowStageMessage(kReadErrorMessage + ClipErrorText(error), MessageIcon::Error);
    m_strPath.clear();
    if (errorStop) errorStop();
    return false;
}

void CStageSet::LoadStage(int index, CRefPtr<CQuilEditDoc>& map) {
    CMemFile plain(ReadUnpackedEntry(m_package, kStageEntryBase + static_cast<uint32_t>(index)));
    LoadMapDocument(plain, map);
}

void CStageSet::SaveProgress() {
    if (m_nStageIndex > m_nFurthest) m_nFurthest = m_nStageIndex;
    if (m_nFurthest > 0) m_saveData.Write(m_nFurthest, m_nStageIndex);
}

void CStageSet::LoadProgress() {
    m_nFurthest = 0;
    m_nStageIndex = 0;
    m_saveData.Read(m_nFurthest, m_nStageIndex);
    int count = GetStageCount();
    if (m_nFurthest > count || m_nStageIndex > count) {
        m_nFurthest = 0;
        m_nStageIndex = 0;
    }
}
