/*
 * Builds the rows of the records list and shows them in a modal-style dialog with a button to
 * watch a run. MakeRecordsRows joins the records with the caller's answer on which runs exist, and
 * the constructor turns each row into one list line at the same index. That shared index is what
 * ties the selection to its data: OnSelect stores it and enables the button by it, and GetChosen
 * looks the row up with it.
 */
#include "app/RecordsDialog.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/UiTrace.h"
#include "base/Format.h"
#include "base/Paths.h"
#include "scene/GameTrace.h"

namespace {

wxString U8(const std::string& text) {
    return wxString::FromUTF8(text);
}

}  // namespace

std::vector<RecordsRow> MakeRecordsRows(int stageCount, const CStageRecords& records,
                                        const std::function<bool(int stage, int speed)>& hasRun) {
    std::vector<RecordsRow> rows;
    for (int stage = 0; stage < stageCount; ++stage) {
        RecordsRow full;
        full.stage = stage;
        full.record.stage = stage;
        // Without a record the row keeps its zero counts, so an unplayed stage still gets its
        // line.
        if (const StageRecord* r = records.Find(stage, kRecordFullSpeed)) full.record = *r;
        rows.push_back(full);
        // Slower speeds follow in the order GetEntries holds them; nothing is sorted here. Entries
        // for a stage outside 0 to stageCount - 1 get no row.
        for (const StageRecord& r : records.GetEntries()) {
            if (r.stage != stage || r.speed == kRecordFullSpeed) continue;
            RecordsRow slower;
            slower.stage = stage;
            slower.speed = r.speed;
            slower.record = r;
            rows.push_back(slower);
        }
    }
    // hasRun is asked only where there is a best time, with the stage counted from 0. An empty
    // function is allowed and leaves each row without a run.
    for (RecordsRow& row : rows)
        row.hasRun = row.record.bestTicks > 0 && hasRun && hasRun(row.stage, row.speed);
    return rows;
}

// The rows are moved into m_rows, so the body must read m_rows and not the parameter.
CRecordsDialog::CRecordsDialog(wxWindow* parent, const std::string& setName,
                               std::vector<RecordsRow> rows)
    : wxDialog(parent, wxID_ANY, U8(kRecordsTitle), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_rows(std::move(rows)) {
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(new wxStaticText(this, wxID_ANY, U8(setName)), 0, wxALL, 8);
    m_pList = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(420, 300)),
                             wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->AppendColumn(U8(kRecordsStageColumn), wxLIST_FORMAT_RIGHT, FromDIP(70));
    m_pList->AppendColumn(U8(kRecordsSpeedColumn), wxLIST_FORMAT_RIGHT, FromDIP(60));
    m_pList->AppendColumn(U8(kRecordsClearsColumn), wxLIST_FORMAT_RIGHT, FromDIP(70));
    m_pList->AppendColumn(U8(kRecordsMissesColumn), wxLIST_FORMAT_RIGHT, FromDIP(70));
    m_pList->AppendColumn(U8(kBestTimeLabel), wxLIST_FORMAT_RIGHT, FromDIP(120));
    long first = -1;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const RecordsRow& row = m_rows[i];
        const std::string best =
            row.record.bestTicks > 0 ? FormatClearTime(row.record.bestTicks) : kRecordsNoTime;
        // The line must keep the index of its row in m_rows, so sorting the list alone would make
        // GetChosen return the wrong row. Stage 0 is shown as 1.
        const long at = m_pList->InsertItem(static_cast<long>(i), U8(IntToString(row.stage + 1)));
        m_pList->SetItem(at, 1, U8(FormatString("%d%%", row.speed)));
        m_pList->SetItem(at, 2, U8(IntToString(row.record.clears)));
        m_pList->SetItem(at, 3, U8(IntToString(row.record.misses)));
        m_pList->SetItem(at, 4, U8(best));
        if (first < 0 && row.hasRun) first = at;
        GameTrace(FormatString("records: stage %d speed %d clears %d misses %d best %s run %d",
                               row.stage + 1, row.speed, row.record.clears, row.record.misses, best,
                               row.hasRun ? 1 : 0));
    }
    box->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The stock ids let wxDialog close itself with wxID_OK or wxID_CANCEL, so neither button needs
    // a handler here.
    m_pWatch = new wxButton(this, wxID_OK, U8(kRecordsWatchButton));
    buttons->Add(m_pWatch, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, U8(kRecordsCloseButton)));
    box->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(box);
    m_pWatch->SetDefault();

    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { OnSelect(); });
    // Deselecting is handled too, so that the button is disabled when no line is left selected.
    m_pList->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { OnSelect(); });
    // The first stage with a run to watch is chosen already: Enter plays it.
    if (!m_rows.empty()) {
        // With no run to watch, the first line is selected and the button stays disabled.
        const long at = first >= 0 ? first : 0;
        m_pList->SetItemState(at, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                              wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_pList->EnsureVisible(at);
    }
    // Called directly so that the button's state is also right for an empty list, where nothing
    // gets selected.
    OnSelect();
    m_pWatch->SetFocus();
    CentreOnParent();
    TraceTextsWhenShown(this);
}

void CRecordsDialog::OnSelect() {
    // The search starts before the first line and gives -1 when none is selected, which GetChosen
    // turns into null.
    m_nSelected = m_pList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    const RecordsRow* row = GetChosen();
    m_pWatch->Enable(row && row->hasRun);
}

// The pointer leads into m_rows, so it must not be used after the dialog is destroyed.
const RecordsRow* CRecordsDialog::GetChosen() const {
    if (m_nSelected < 0 || static_cast<size_t>(m_nSelected) >= m_rows.size()) return nullptr;
    return &m_rows[static_cast<size_t>(m_nSelected)];
}
