#pragma once
// The records of the open stage set: every stage with its clears, misses and best clear time,
// full speed and the slower game speeds apart, and a button that plays the chosen stage's best
// run back in the window.

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

#include "stage/Records.h"

class wxListCtrl;
class wxButton;

// One line of the list.
struct RecordsRow {
    int stage = 0;
    int speed = kRecordFullSpeed;
    StageRecord record;   // clears, misses and best; zero for a stage never played
    bool hasRun = false;  // the best run is there to watch
};

// The lines for a set of stageCount stages: each stage at full speed, whether played or not,
// then its slower speeds that have records, fastest first. hasRun tells whether a stage's best
// run at a speed is on disk.
std::vector<RecordsRow> MakeRecordsRows(int stageCount, const CStageRecords& records,
                                        const std::function<bool(int stage, int speed)>& hasRun);

class CRecordsDialog : public wxDialog {
public:
    CRecordsDialog(wxWindow* parent, const std::string& setName, std::vector<RecordsRow> rows);

    // After OK: the line whose best run is to be watched.
    const RecordsRow* GetChosen() const;

private:
    void OnSelect();

    std::vector<RecordsRow> m_rows;
    wxListCtrl* m_pList = nullptr;
    wxButton* m_pWatch = nullptr;
    long m_nSelected = -1;
};

// The dialog's texts.
inline constexpr const char* kRecordsTitle = "記録";
inline constexpr const char* kRecordsStageColumn = "ステージ";
inline constexpr const char* kRecordsSpeedColumn = "速さ";
inline constexpr const char* kRecordsClearsColumn = "クリア";
inline constexpr const char* kRecordsMissesColumn = "ミス";
inline constexpr const char* kRecordsWatchButton = "ベストランを見る(&W)";
inline constexpr const char* kRecordsCloseButton = "閉じる";
inline constexpr const char* kRecordsNoTime = "―";
