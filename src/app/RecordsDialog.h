#pragma once
// The records of the open stage set: every stage with its clears, misses and best clear time,
// full speed and the slower game speeds apart, and a button that plays the chosen stage's best
// run back in the window.

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Translate.h"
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
inline constexpr Tr kRecordsTitle = Tr("Records");
// TRANSLATORS: the records list's columns: the stage's number, the game speed in percent, how
// often it was cleared and missed (the best time's column is "Best time").
inline constexpr Tr kRecordsStageColumn = Tr("Stage");
inline constexpr Tr kRecordsSpeedColumn = Tr("Speed");
inline constexpr Tr kRecordsClearsColumn = Tr("Clears");
inline constexpr Tr kRecordsMissesColumn = Tr("Misses");
inline constexpr Tr kRecordsWatchButton = Tr("&Watch Best Run");
inline constexpr Tr kRecordsCloseButton = Tr("Close");
// The best time's cell of a stage never cleared: a dash in any language.
inline constexpr const char* kRecordsNoTime = "―";
