#pragma once
// An open stage set: the file's bytes, its project, its package directory and its progress
// record, and the operations the stage-set flow runs on them. The flow controller keeps one
// of these (it may simply derive from it) and decides when each operation runs.

#include <functional>
#include <memory>
#include <string>

#include "base/RefObject.h"
#include "base/Stream.h"
#include "stage/MapDoc.h"
#include "stage/Package.h"
#include "stage/ProjectDoc.h"
#include "stage/Records.h"
#include "stage/SaveData.h"

// A map of a stage set that says it belongs at another position in the set: playing it would
// be refused, so the set is refused as a whole. Its message is the bad-stage-data text.
class CStageNumberException : public CException {
public:
    CStageNumberException(int index, int stored);
    int m_nIndex;   // where the map lies in the set
    int m_nStored;  // where it says it belongs
};

// Reads every stage of the set once, as playing through it would: each map is unpacked and
// loaded, and one whose stored stage number names another position is refused. Raises what
// loading a stage raises for the first stage that fails, or CStageNumberException. A set
// that passes can be played to its end without a load error.
void CheckStages(CPackageReader& package, int stageCount);

class CStageSet {
public:
    CStageSet() = default;
    CStageSet(const CStageSet&) = delete;
    CStageSet& operator=(const CStageSet&) = delete;
    virtual ~CStageSet() = default;

    // Opens the stage set at path: reads the whole file, binds the progress record to it,
    // reads the package directory and the project, checks every stage (CheckStages), and
    // loads the progress. Reports its own
    // errors through the host's message box: a missing file by its path and "が見つかりません"
    // (nothing else happens), any other failure by the read-error message and the error's own
    // text, after which errorStop is called and the set stays closed. Returns true when the
    // set is open. Never raises.
    bool OpenStageSet(const std::string& path, const std::function<void()>& errorStop);
    // Unpacks stage index and makes its map the current map document. Raises what the package
    // reader, the unpacker and the map loader raise; a map that fails to load leaves map null.
    void LoadStage(int index, CRefPtr<CQuilEditDoc>& map);
    // Keeps the furthest stage reached up to date and writes the record once the player has
    // gone beyond the first stage. A record that cannot be written is reported once per run
    // (ReportSaveFailure); the game goes on without it.
    void SaveProgress();
    // Reads the record into the stage index and the furthest stage (both 0 without one, or
    // when it names a stage beyond the set; a negative one is taken as 0).
    void LoadProgress();
    // Writes the player's records of the set. Nothing is written when they could not be read
    // at the opening (the file there is left alone); a failed write is reported once per run
    // (ReportRecordsFailure). Returns whether they are on disk.
    bool SaveRecords();

    // The number of stages: the project's entries (0 while no project is loaded).
    int GetStageCount() const { return m_pProject ? m_pProject->GetStageCount() : 0; }
    // Where the progress of the stage set at path is saved: the savedata folder of the user's
    // data directory, the set's file name with the extension ".sav".
    static std::string SaveFilePath(const std::string& stageSetPath);

    std::string m_strPath;  // empty while no set is open
    CMemFile m_fileImage;   // the whole stage-set file
    int m_nStageIndex = 0;  // zero-based stage to play
    int m_nFurthest = 0;    // highest stage index started
    std::unique_ptr<CQuilPrjDoc> m_pProject;
    CPackageReader m_package;
    CSaveData m_saveData;
    // The player's records of this very set (its CRC-32's), read when it opens.
    CStageRecords m_records;
    // Reads the records of the open set, setting a damaged file aside (with a message).
    void OpenRecords(const std::string& fileName);

    std::string m_strRecordsDir;  // where they and the best replays are kept
    bool m_bRecordsKept = false;  // false: their file could not be read; nothing is written
};
