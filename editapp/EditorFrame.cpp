/*
 * Builds and runs one editor window: menus, tile palette, map view and a notebook of side pages
 * around a single document. Edits go into the document through its editor or setters, and its
 * history calls DocumentChanged, which refills the map, title, menus and pages. In the other
 * direction the controls write back through the Apply methods, which do nothing while m_bUpdating
 * is set, so a refill cannot turn into an edit. A try runs the game as a child process, and a
 * proof runs a search job behind a modal dialog. Counters in the application keep the two from
 * overlapping.
 */
#include "EditorFrame.h"

#include <wx/aboutdlg.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/process.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <memory>

#include "EditorApp.h"
#include "EditorTasks.h"
#include "StageRenderer.h"
#include "TilePalette.h"
#include "base/FileReplace.h"
#include "base/Format.h"
#include "base/Paths.h"
#include "base/Translate.h"
#include "base/Version.h"
#include "editor/StageChecks.h"
#include "editor/TileTable.h"
#include "stage/ProjectDoc.h"

namespace {

// The side panel's width at first.
constexpr int kSidePanelWidth = 360;

// Ids are computed as offsets in several places, so the order here matters. The zoom ids run from
// ID_ZOOM_1 to ID_ZOOM_4 with the two between them unnamed, and the six tool ids must stay
// consecutive and in the order of EditTool, because the menu uses ID_TOOL_PENCIL plus the tool's
// number. Starting above wxID_HIGHEST keeps them clear of the toolkit's own ids.
enum {
    ID_NEW_STAGE = wxID_HIGHEST + 1,
    ID_NEW_SET,
    ID_NEW_PROJECT,
    ID_OPEN_FOLDER,
    ID_DESELECT,
    ID_ZOOM_IN,
    ID_ZOOM_OUT,
    ID_ZOOM_1,
    ID_ZOOM_4 = ID_ZOOM_1 + 3,
    ID_TOOL_PENCIL,
    ID_TOOL_RECTANGLE,
    ID_TOOL_FILL,
    ID_TOOL_ERASER,
    ID_TOOL_PICK,
    ID_TOOL_SELECT,
    ID_TRY,
    ID_PROVE,
    ID_PROVE_ALL,
    ID_MANUAL,
    ID_STAGE_ADD,
    ID_STAGE_DUPLICATE,
    ID_STAGE_REMOVE,
    ID_STAGE_UP,
    ID_STAGE_DOWN,
    ID_ENTRY_ADD,
    ID_ENTRY_REMOVE,
    ID_ENTRY_UP,
    ID_ENTRY_DOWN,
    ID_ENTRY_OPEN,
};

// The document side holds UTF-8 in std::string and the toolkit wants wxString; U8 and Utf8 are the
// two directions across that border. FromUTF8 gives an empty string for bytes that are not valid
// UTF-8, so malformed text shows as blank.
wxString U8(const std::string& text) {
    return wxString::FromUTF8(text);
}

// A text in the language in use.
wxString U8(const Tr& text) {
    return wxString::FromUTF8(text.Str());
}

// The name of an edit, kept by the history in English (as the trace has it), in the language in
// use.
wxString EditName(const std::string& name) {
    // The English name serves as the key of the lookup, so a name given to the history has to be
    // the untranslated id, as ApplyStageProperties does with Tr(...).Id().
    return wxString::FromUTF8(Translator().Translate(name.c_str()));
}

// A file dialog's choices as the toolkit takes them: without the empty pair that ends a list in
// the documents' own form ("...|*.qpr||").
wxString FileFilter(const std::string& filter) {
    // Each pass of the loop cuts two characters, so "Projects|*.qpr||" becomes "Projects|*.qpr",
    // which is the description and pattern pair wxFileDialog expects. A filter without the ending
    // passes through unchanged.
    std::string choices = filter;
    while (choices.ends_with("||")) choices.resize(choices.size() - 2);
    return U8(choices);
}

std::string Utf8(const wxString& text) {
    return text.utf8_string();
}

// These names stay the same in every language, since they go to the trace and not to the screen.
// ToolLabel gives the translated name for the user.
const char* ToolTraceName(EditTool tool) {
    switch (tool) {
        case EditTool::Pencil:
            return "pencil";
        case EditTool::Rectangle:
            return "rectangle";
        case EditTool::Fill:
            return "fill";
        case EditTool::Eraser:
            return "eraser";
        case EditTool::Pick:
            return "pick";
        case EditTool::Select:
            return "select";
    }
    // Reached only for a value that is none of the enumerators; the switch has no default, so that
    // a compiler can warn when a new tool is left out.
    return "";
}

wxString ToolLabel(EditTool tool) {
    switch (tool) {
        case EditTool::Pencil:
            return U8(Tr("Pencil"));
        case EditTool::Rectangle:
            return U8(Tr("Rectangle"));
        case EditTool::Fill:
            return U8(Tr("Fill"));
        case EditTool::Eraser:
            return U8(Tr("Eraser"));
        case EditTool::Pick:
            return U8(Tr("Pick"));
        case EditTool::Select:
            return U8(Tr("Select"));
    }
    return {};
}

// Builds one row of the problem list. Stage, column and row count from 0 inside and from 1 on
// screen: stage 2 with a problem at column 4, row 0 begins "Stage 3: column 5, row 1: ". A
// negative stage means the document is a single stage, and the stage part is left out.
wxString ProblemText(int stage, const StageProblem& p) {
    wxString where;
    if (stage >= 0) where = wxString::Format(U8(Tr("Stage %d: ")), stage + 1);
    if (p.located)
        where += wxString::Format(U8(Tr("column %d, row %d: ")), p.column + 1, p.row + 1);
    return where + U8(p.message);
}

// ---- The try: the game started as a child, watched until it ends ----

}  // namespace

// Lives on the heap and deletes itself when the child ends, so nobody else may delete it once the
// game has started. It can outlive the window that started it, which is why the window calls
// Forget from its destructor. It stands outside the unnamed namespace because the window keeps a
// pointer to it as m_pTry.
class CTryProcess : public wxProcess {
public:
    explicit CTryProcess(CEditorFrame* frame) : m_pFrame(frame) {}
    void Forget() { m_pFrame = nullptr; }
    void OnTerminate(int, int status) override {
        // The frame is told before the delete and clears its m_pTry there, so it never keeps a
        // pointer to the deleted object.
        if (m_pFrame) m_pFrame->TryEnded(status);
        // The base class deletes the object in its own OnTerminate; this override replaces that,
        // so it must do the same.
        delete this;
    }

private:
    // Null after Forget: the window is gone and the end of the game is then ignored.
    CEditorFrame* m_pFrame;
};

namespace {

// ---- Prove: the search on a thread of its own, shown with a progress bar ----

class CProveDialog : public wxDialog {
public:
    // stageCount: the stages of the set (for "stage N of M").
    CProveDialog(wxWindow* parent, const ProofTarget& target, std::vector<int> stages,
                 int stageCount)
        : wxDialog(parent, wxID_ANY, U8(Tr("Prove")), wxDefaultPosition, wxDefaultSize,
                   wxDEFAULT_DIALOG_STYLE),
          m_target(target),
          m_stages(std::move(stages)),
          m_nStageCount(stageCount),
          m_timer(this) {
        // The constructor starts the first job itself, so the list of stages must not be empty:
        // StartNext reads m_stages[0] at once.
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_pWhat = new wxStaticText(this, wxID_ANY, wxString());
        // The range of 1000 gives the bar steps of a tenth of a percent; Poll scales the job's
        // fraction to it, so 0.25 becomes 250.
        m_pGauge = new wxGauge(this, wxID_ANY, 1000, wxDefaultPosition, wxSize(380, -1));
        m_pDetail = new wxStaticText(this, wxID_ANY, wxString());
        sizer->Add(m_pWhat, 0, wxALL | wxEXPAND, 10);
        sizer->Add(m_pGauge, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
        sizer->Add(m_pDetail, 0, wxALL | wxEXPAND, 10);
        sizer->Add(new wxButton(this, wxID_CANCEL), 0, wxALL | wxALIGN_RIGHT, 10);
        SetSizerAndFit(sizer);
        // Both the Cancel button and the window's close button are taken over here. The toolkit
        // would otherwise end the dialog at once, while the search thread was still working;
        // Cancel only asks the job to stop, and Poll ends the dialog when the job reports that it
        // is done.
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { Cancel(); }, wxID_CANCEL);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Cancel(); });
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
        StartNext();
        // The search runs on another thread and touches no window. Ten times a second the main
        // thread asks it for its progress, and all drawing happens there.
        m_timer.Start(100);
    }

    // One line per stage: what happened.
    std::vector<wxString> results;
    // How many replays were written. OnProve uses it to decide whether a single stage needs a
    // message box.
    int written = 0;

private:
    // Starts the job for m_stages[m_next]. Called first by the constructor and then by Poll, each
    // time with no job left running, so stages are searched one after another.
    void StartNext() {
        const int stage = m_stages[m_next];
        m_pWhat->SetLabel(m_target.isSet
                              ? wxString::Format(U8(Tr("Looking for a replay that clears "
                                                       "stage %d of %d...")),
                                                 stage + 1, m_nStageCount)
                              : U8(Tr("Looking for a replay that clears the stage...")));
        EditorTrace(FormatString("proof: stage %d started", stage + 1));
        m_pJob = std::make_unique<CProofJob>(m_target.stageFile, stage);
        m_pJob->Start();
    }

    // The heart of the dialog, run on each timer tick: it shows the progress, and once the job is
    // done it collects the outcome, adds a line to results, and either starts the next stage or
    // ends the dialog.
    void Poll() {
        if (!m_pJob) return;
        const SolveProgress p = m_pJob->Progress();
        m_pGauge->SetValue(static_cast<int>(1000 * m_pJob->Fraction()));
        // Ticks are hundredths of a second, so 1234 ticks show as 12.3 s. The start number counts
        // from 0 in the job and from 1 on screen.
        m_pDetail->SetLabel(
            wxString::Format(U8(Tr("Start %d of %d, %.1f s into the try, %d of %d golds")),
                             p.start + 1, p.starts, p.ticks / 100.0, p.golds, p.goldsTotal));
        if (!m_pJob->IsDone()) return;
        const int stage = m_stages[m_next];
        const std::string path = m_target.ReplayPath(stage);
        std::string detail;
        // Finish is called only after IsDone. It takes the path meant for the replay and tells by
        // its outcome whether one was written; detail is shown only for the outcome Failed.
        const CProofJob::Outcome outcome = m_pJob->Finish(path, &detail);
        const SolveResult& r = m_pJob->Result();
        wxString line =
            m_target.isSet ? wxString::Format(U8(Tr("Stage %d: ")), stage + 1) : wxString();
        switch (outcome) {
            case CProofJob::Outcome::Written:
                ++written;
                line += wxString::Format(U8(Tr("cleared in %.2f s of play; the replay is %s")),
                                         r.ticks / 100.0, U8(path));
                EditorTrace(FormatString("proof: stage %d written %s", stage + 1, path.c_str()));
                break;
            case CProofJob::Outcome::Cancelled:
                line += U8(Tr("cancelled"));
                break;
            case CProofJob::Outcome::NotFound:
                line += wxString::Format(
                    U8(Tr("no clearing replay found (the best try took %d golds)")),
                    r.partialGolds);
                break;
            case CProofJob::Outcome::CheckFailed:
                line += U8(Tr("the replay found does not clear the stage in a full run"));
                break;
            case CProofJob::Outcome::Failed:
                line += U8(detail);
                break;
        }
        // The trace knows only "written", "cancelled" and "failed": a search without a result and
        // a replay that did not pass the full run both count as failed here, while the dialog's
        // text tells them apart.
        if (outcome != CProofJob::Outcome::Written)
            EditorTrace(
                FormatString("proof: stage %d %s", stage + 1,
                             outcome == CProofJob::Outcome::Cancelled ? "cancelled" : "failed"));
        results.push_back(line);
        // The job is dropped only now because r, its result, is used in the lines above.
        m_pJob.reset();
        // Cancelling ends the whole run, not just the current stage. The test comes first, so
        // m_next moves on only after a stage that was not cancelled; a stage without a replay does
        // not stop the ones after it. With stages {0, 1, 2}, m_next becomes 3 after the last one
        // and the dialog ends with wxID_OK.
        if (outcome == CProofJob::Outcome::Cancelled || ++m_next >= m_stages.size()) {
            // The timer is stopped before the dialog ends, so no further Poll is started by it.
            m_timer.Stop();
            EndModal(outcome == CProofJob::Outcome::Cancelled ? wxID_CANCEL : wxID_OK);
            return;
        }
        StartNext();
    }

    // Only a request: the dialog stays open until Poll finds the job finished, so the thread is
    // never left behind a closed dialog.
    void Cancel() {
        if (m_pJob) {
            m_pJob->Cancel();
            m_pDetail->SetLabel(U8(Tr("Stopping...")));
        }
    }

    ProofTarget m_target;
    std::vector<int> m_stages;
    int m_nStageCount;
    // An index into m_stages, not a stage number. To prove only the fourth stage, m_stages is {3}
    // and m_next is 0.
    size_t m_next = 0;
    std::unique_ptr<CProofJob> m_pJob;
    // Declared after m_pJob and so destroyed before it: no tick can come while the job is being
    // taken down.
    wxTimer m_timer;
    wxStaticText* m_pWhat;
    wxGauge* m_pGauge;
    wxStaticText* m_pDetail;
};

// A labelled control in a two-column grid.
void AddRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, wxWindow* control) {
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(control, 1, wxEXPAND);
}

// The control starts at its minimum until a document fills it. wxTE_PROCESS_ENTER is needed for
// the Enter event that OnSpin binds.
wxSpinCtrl* Spin(wxWindow* parent, int min, int max) {
    auto* spin = new wxSpinCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, min, max, min);
    return spin;
}

// Leaves a control alone when it already shows the value, so that a refresh after each edit does
// not disturb it.
void SetSpin(wxSpinCtrl* spin, int value) {
    if (spin->GetValue() != value) spin->SetValue(value);
}

void SetText(wxTextCtrl* text, const std::string& value) {
    // A field being typed in keeps what is typed.
    if (text->HasFocus()) return;
    const wxString v = U8(value);
    // ChangeValue sends no text event, unlike SetValue, so filling the field does not look like
    // typing.
    if (text->GetValue() != v) text->ChangeValue(v);
}

// Applies a text field when Enter is pressed or it loses the focus.
template <class F>
void OnTextDone(wxTextCtrl* text, F apply) {
    // The callback is copied into both handlers, because the caller's own copy is gone by the time
    // they run. The field needs wxTE_PROCESS_ENTER for the first event to arrive.
    text->Bind(wxEVT_TEXT_ENTER, [apply](wxCommandEvent&) { apply(); });
    text->Bind(wxEVT_KILL_FOCUS, [apply](wxFocusEvent& e) {
        // Skip lets the control do its own work on losing the focus; without it the native field
        // can be left in a wrong state, such as a caret that goes on blinking.
        e.Skip();
        apply();
    });
}

// Applies a number field when its value is changed by the arrows, and also when Enter is pressed
// after typing.
template <class F>
void OnSpin(wxSpinCtrl* spin, F apply) {
    spin->Bind(wxEVT_SPINCTRL, [apply](wxSpinEvent&) { apply(); });
    spin->Bind(wxEVT_TEXT_ENTER, [apply](wxCommandEvent&) { apply(); });
}

}  // namespace

// ---- The window ----

CEditorFrame::CEditorFrame(CEditorApp& app, std::unique_ptr<CEditDocument> document)
    : wxFrame(nullptr, wxID_ANY, wxString()), m_app(app) {
    // As large as the desktop allows, up to a comfortable size.
    const wxRect desk = wxGetClientDisplayRect();
    // On a desktop with 1024 by 700 usable pixels the window takes exactly that; on a larger one
    // it stops at 1180 by 760.
    SetSize(std::min(1180, desk.width), std::min(760, desk.height));
    // The menus and the status bar have to exist before SetDocument and SetTool run at the end of
    // the constructor: UpdateTitle relabels the Undo and Redo items, and SetTool checks a menu
    // item and writes to the third status field.
    BuildMenus();
    CreateStatusBar(3);
    // The first field, for messages, takes what the other two leave. The second shows the cell
    // under the pointer, the third the tool and tile.
    const int widths[] = {-1, 160, 220};
    SetStatusWidths(3, widths);

    auto* split = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxSP_LIVE_UPDATE | wxSP_3D);
    auto* left = new wxPanel(split);
    m_pPalette = new CTilePalette(left, app.Renderer());
    m_pMap = new CMapView(left, app.Renderer());
    auto* leftSizer = new wxBoxSizer(wxHORIZONTAL);
    leftSizer->Add(m_pPalette, 0, wxEXPAND);
    leftSizer->Add(m_pMap, 1, wxEXPAND);
    left->SetSizer(leftSizer);

    m_pNotebook = new wxNotebook(split, wxID_ANY);
    // All pages are built once and kept for the life of the window. Only the stage and problem
    // pages are added here; SetDocument puts in and takes out pages to suit the kind of document.
    m_pStagePage = BuildStagePage(m_pNotebook);
    m_pSetPage = BuildSetPage(m_pNotebook);
    m_pProjectPage = BuildProjectPage(m_pNotebook);
    m_pNotebook->AddPage(m_pStagePage, U8(Tr("Stage")));
    m_pNotebook->AddPage(BuildProblemsPage(m_pNotebook), U8(Tr("Problems")));
    split->SetMinimumPaneSize(200);
    // A gravity of 1.0 gives all of a change in width to the left side, so the map grows and the
    // side panel does not. The negative position below is measured from the right edge.
    split->SetSashGravity(1.0);
    split->SplitVertically(left, m_pNotebook, -kSidePanelWidth);
    // The window is laid out in several passes, some of them tiny: until the user moves the
    // sash, the side panel keeps its width at every real size.
    auto moved = std::make_shared<bool>(false);
    split->Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, [moved](wxSplitterEvent& e) {
        e.Skip();
        *moved = true;
    });
    split->Bind(wxEVT_SIZE, [split, moved](wxSizeEvent& e) {
        e.Skip();
        if (*moved || e.GetSize().x < 2 * kSidePanelWidth) return;
        // Put off until the toolkit has finished handling the resize, and computed from the size
        // at that moment. In a splitter 1180 wide the sash goes to 820; widths below 720 were left
        // out above, since the panel would take more than half.
        split->CallAfter([split] { split->SetSashPosition(split->GetSize().x - kSidePanelWidth); });
    });

    m_pPalette->onSelect = [this](int code) {
        m_pMap->SetTile(code);
        // The eraser, the picker and the selection tool do not draw with a tile, so choosing one
        // switches to the pencil. Pencil, rectangle and fill stay as they are and use the new
        // tile.
        if (m_pMap->Tool() == EditTool::Eraser || m_pMap->Tool() == EditTool::Pick ||
            m_pMap->Tool() == EditTool::Select)
            SetTool(EditTool::Pencil);
        SetStatusText(wxString::Format("%s: %s", ToolLabel(m_pMap->Tool()), U8(TileOf(code).name)),
                      2);
        EditorTrace(FormatString("tile %d", code));
    };
    m_pPalette->onPlaced = [this] { TraceLayout(); };
    // Picking a cell's tile from the map chooses it in the palette too and goes back to the
    // pencil. SetTool comes last because its status text names the tile the map holds at that
    // moment.
    m_pMap->onPick = [this](int code) {
        m_pPalette->Select(code);
        m_pMap->SetTile(code);
        SetTool(EditTool::Pencil);
        EditorTrace(FormatString("picked %d", code));
    };
    m_pMap->onToolKey = [this](EditTool tool) { SetTool(tool); };
    m_pMap->onHover = [this](int column, int row) {
        // A negative column, or a map without a stage, blanks the field; otherwise it shows the
        // cell counted from 1 and the tile code found there.
        if (column < 0 || !m_pMap->Editor()) {
            SetStatusText(wxString(), 1);
            return;
        }
        const int code = m_pMap->Editor()->Pick(column, row);
        SetStatusText(wxString::Format(U8(Tr("col %d, row %d: %d")), column + 1, row + 1, code), 1);
    };
    m_pMap->onPlaced = [this] { TraceLayout(); };
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        e.Skip();
        TraceLayout();
    });
    Bind(wxEVT_CLOSE_WINDOW, &CEditorFrame::OnClose, this);

    // Comes after all pages, callbacks and menus are in place, because it runs a full
    // DocumentChanged that touches nearly all of them.
    SetDocument(std::move(document));
    m_pPalette->Select(1);
    m_pMap->SetTile(1);
    SetTool(EditTool::Pencil);
}

CEditorFrame::~CEditorFrame() {
    if (m_pTry) {
        // The game goes on on its own; nobody looks at its try.
        m_pTry->Forget();
        // Forget means TryEnded will not be called for this try, so its count is given back here.
        // Without this, proving would stay refused in the other windows.
        --m_app.triesRunning;
    }
    // The members are destroyed after this body, the document among them; its history must not
    // call back into a window that is being taken apart.
    if (m_pDocument) m_pDocument->History().SetOnChange({});
    m_app.FrameGone(this);
}

// True for a new document that has no file and no edits. Such a window may be filled with another
// document instead of opening a second one.
bool CEditorFrame::IsUntouched() const {
    return m_pDocument && m_pDocument->Path().empty() && m_pDocument->History().Depth() == 0;
}

// Set, Project and Stage return null when the document is of another kind. The rest of the class
// uses them both to find the kind and to reach the document.
CStageSetDocument* CEditorFrame::Set() {
    return dynamic_cast<CStageSetDocument*>(m_pDocument.get());
}
CProjectDocument* CEditorFrame::Project() {
    return dynamic_cast<CProjectDocument*>(m_pDocument.get());
}
CStageDocument* CEditorFrame::Stage() {
    return dynamic_cast<CStageDocument*>(m_pDocument.get());
}

// An editor for the stage on show, made afresh for each call. It is empty for a project file,
// which holds no stage of its own, and for a set when m_nStage is out of range, so callers must
// test it.
std::optional<CStageEditor> CEditorFrame::CurrentEditor() {
    if (CStageDocument* stage = Stage()) return stage->Editor();
    if (CStageSetDocument* set = Set())
        if (m_nStage >= 0 && m_nStage < set->StageCount()) return set->Editor(m_nStage);
    return std::nullopt;
}

// Takes over the document, which must not be null, and rebuilds the view for its kind. The old
// history is cut off before its document is replaced, and the new one is connected before the
// first refresh.
void CEditorFrame::SetDocument(std::unique_ptr<CEditDocument> document) {
    if (m_pDocument) m_pDocument->History().SetOnChange({});
    m_pDocument = std::move(document);
    m_nStage = 0;
    m_pDocument->History().SetOnChange([this] { DocumentChanged(); });

    // The pages this kind of document has.
    const bool set = Set() != nullptr, project = Project() != nullptr;
    auto show = [this](wxPanel* page, bool wanted, const wxString& title, size_t at) {
        // FindPage makes this repeatable: a page already there is not inserted twice. RemovePage
        // takes the page out without destroying it, unlike DeletePage, so the same panel can come
        // back for a later document.
        const int index = m_pNotebook->FindPage(page);
        if (wanted && index == wxNOT_FOUND) m_pNotebook->InsertPage(at, page, title);
        if (!wanted && index != wxNOT_FOUND) m_pNotebook->RemovePage(index);
    };
    // The order of the three calls gives the order of the pages. A set ends up with Stage, Stage
    // set, Problems, because the stage page goes in at 0 before the set page goes in at 1. A
    // project has Project and Problems.
    show(m_pProjectPage, project, U8(Tr("Project")), 0);
    show(m_pStagePage, !project, U8(Tr("Stage")), 0);
    show(m_pSetPage, set, U8(Tr("Stage set")), 1);
    // A set opens on its list of stages at position 1, the other kinds on their first page.
    m_pNotebook->SetSelection(set ? 1 : 0);
    m_pPalette->Enable(!project);
    m_pMap->SetEditor(CurrentEditor());
    DocumentChanged();
    m_pMap->SetFocus();
}

// Shows another stage of the set. An index out of range is ignored, as is a call for another kind
// of document. Nothing in the document changes, but DocumentChanged is the one place that refills
// the pages, so it is used here too.
void CEditorFrame::SelectStage(int index) {
    CStageSetDocument* set = Set();
    if (!set || index < 0 || index >= set->StageCount()) return;
    m_nStage = index;
    m_pMap->SetEditor(CurrentEditor());
    DocumentChanged();
    EditorTrace(FormatString("stage %d", index + 1));
}

// ---- Keeping in step ----

void CEditorFrame::DocumentChanged() {
    // Set while the controls are being filled, so that events caused by the filling do not come
    // back as edits through the Apply methods or the list handlers.
    m_bUpdating = true;
    if (CStageSetDocument* set = Set()) {
        // The number of stages may have shrunk. With the fifth stage on show (4) and an undo that
        // leaves four stages, the index becomes 3; the inner max keeps the upper bound at 0 for an
        // empty set.
        m_nStage = std::clamp(m_nStage, 0, std::max(0, set->StageCount() - 1));
        // An undo may have brought back another stage at this place.
        std::optional<CStageEditor> editor = CurrentEditor();
        // MapRef tells whether the map view still edits the stage that now stands at m_nStage. The
        // view gets a new editor only when it does not, so an ordinary edit leaves the one it has.
        if (!m_pMap->Editor() || !editor || m_pMap->Editor()->MapRef() != editor->MapRef())
            m_pMap->SetEditor(editor);
    }
    m_pMap->StageChanged();
    UpdateTitle();
    UpdateStagePage();
    UpdateSetPage();
    UpdateProjectPage();
    UpdateProblems();
    m_bUpdating = false;
}

void CEditorFrame::UpdateTitle() {
    const wxString name = U8(m_pDocument->DisplayName());
    const wxString title =
        (m_pDocument->IsModified() ? "*" : "") + name + " - " + U8(Tr("Quillorvane Stage Editor"));
    // The title is compared first, so the trace has one line per real change and not one per edit.
    // The leading star marks unsaved changes.
    if (GetTitle() != title) {
        SetTitle(title);
        EditorTrace("title " + Utf8(title));
    }
    CEditHistory& h = m_pDocument->History();
    wxMenuBar* bar = GetMenuBar();
    // The Undo and Redo items carry the name of the edit they would act on. The part after the tab
    // is the shortcut, and it has to be repeated in each label, since SetLabel replaces the whole
    // text.
    bar->SetLabel(wxID_UNDO,
                  h.CanUndo() ? wxString::Format(U8(Tr("&Undo %s\tCtrl+Z")), EditName(h.UndoName()))
                              : U8(Tr("&Undo\tCtrl+Z")));
    bar->SetLabel(wxID_REDO, h.CanRedo() ? wxString::Format(U8(Tr("&Redo %s\tCtrl+Shift+Z")),
                                                            EditName(h.RedoName()))
                                         : U8(Tr("&Redo\tCtrl+Shift+Z")));
}

void CEditorFrame::UpdateStagePage() {
    std::optional<CStageEditor> editor = CurrentEditor();
    // The page is disabled when no stage is on show, and its fields are then left as they were.
    m_pStagePage->Enable(editor.has_value());
    if (!editor) return;
    const StageProperties p = editor->Properties();
    SetText(m_pCaption, p.caption);
    SetSpin(m_pTimeLimit, p.timeLimit);
    m_pSpareFlag->SetValue(p.spareFlag);
    m_pResetTargets->SetValue(p.resetTargets);
    SetSpin(m_pStageNumber, p.stageNumber);
    SetSpin(m_pWidth, p.width);
    SetSpin(m_pHeight, p.height);
}

void CEditorFrame::UpdateSetPage() {
    CStageSetDocument* set = Set();
    if (!set) return;
    wxArrayString items;
    for (int i = 0; i < set->StageCount(); ++i) {
        const SetStage& s = set->Stage(i);
        wxString item = wxString::Format("%2d  %s", i + 1, U8(s.name));
        if (!s.map->m_strCaption.empty())
            item += wxString::FromUTF8("  \u2014  ") + U8(s.map->m_strCaption);
        items.Add(item);
    }
    // The list is refilled only when a row differs, since Set drops the selection and the scroll
    // position.
    if (m_pStages->GetStrings() != items) m_pStages->Set(items);
    if (m_nStage < static_cast<int>(items.size())) m_pStages->SetSelection(m_nStage);
    if (m_nStage < set->StageCount()) {
        SetText(m_pEntryName, set->Stage(m_nStage).name);
        SetSpin(m_pEntryFlag, set->Stage(m_nStage).flag);
    }
    const ProjectFields& f = set->Fields();
    SetSpin(m_pLives, f.lives);
    SetText(m_pEnding, f.endingText);
    SetText(m_pSpareText, f.spareText);
}

void CEditorFrame::UpdateProjectPage() {
    CProjectDocument* project = Project();
    if (!project) return;
    m_pBaseDir->SetLabel(project->BaseDir().empty() ? U8(Tr("(not saved yet)"))
                                                    : U8(project->BaseDir()));
    const CQuilPrjDoc& doc = project->Project();
    wxArrayString items;
    for (size_t i = 0; i < doc.m_entries.size(); ++i)
        items.Add(wxString::Format("%2d  %s  (%d)", static_cast<int>(i + 1),
                                   U8(doc.m_entries[i].name), doc.m_entries[i].flag));
    // Read before the list is refilled, because Set clears the selection. It is put back by
    // position when that row still exists; otherwise the name and flag fields keep their last
    // contents and ApplyEntry finds nothing selected.
    const int selected = m_pEntries->GetSelection();
    if (m_pEntries->GetStrings() != items) m_pEntries->Set(items);
    if (selected != wxNOT_FOUND && selected < static_cast<int>(items.size())) {
        m_pEntries->SetSelection(selected);
        SetText(m_pProjectEntryName, doc.m_entries[selected].name);
        SetSpin(m_pProjectEntryFlag, doc.m_entries[selected].flag);
    }
    const ProjectFields f = project->Fields();
    SetSpin(m_pProjectLives, f.lives);
    SetText(m_pProjectEnding, f.endingText);
    SetText(m_pProjectSpare, f.spareText);
}

void CEditorFrame::UpdateProblems() {
    m_problems.clear();
    if (CStageSetDocument* set = Set()) {
        // m_problems and the rows of the list are filled in the same order, so a row number is
        // also an index into m_problems. A single stage is entered as -1, which ProblemText and
        // the cell test below understand.
        for (const auto& p : set->Problems()) m_problems.emplace_back(p.stage, p.problem);
    } else if (CStageDocument* stage = Stage()) {
        for (const StageProblem& p : stage->Problems()) m_problems.emplace_back(-1, p);
    }
    wxArrayString items;
    std::vector<wxPoint> cells;
    for (const auto& [stage, p] : m_problems) {
        items.Add(ProblemText(stage, p));
        // Only problems with a place, and only those of the stage on show, are marked on the map;
        // the list still names the problems of the whole set.
        if (p.located && (stage < 0 || stage == m_nStage)) cells.emplace_back(p.column, p.row);
    }
    if (m_pProblems->GetStrings() != items) {
        m_pProblems->Set(items);
        std::string trace = FormatString("problems %d", static_cast<int>(items.size()));
        for (const auto& [stage, p] : m_problems)
            trace += FormatString(" %d", static_cast<int>(p.kind));
        EditorTrace(trace);
    }
    m_pMap->SetProblemCells(std::move(cells));
    // The list sits in a panel, and that panel is the notebook's page. The count in the tab lets
    // problems be noticed while another page is in front.
    const int index = m_pNotebook->FindPage(m_pProblems->GetParent());
    if (index != wxNOT_FOUND)
        m_pNotebook->SetPageText(
            index, items.empty()
                       ? U8(Tr("Problems"))
                       : wxString::Format(U8(Tr("Problems (%d)")), static_cast<int>(items.size())));
}

// Traces where the map and palette lie on the screen and how far they are scrolled, the numbers
// needed to work out the screen position of a cell or a palette row. It runs when either view
// reports that it was placed and when the window moves.
void CEditorFrame::TraceLayout() {
    if (!m_pMap || !m_pPalette) return;
    const wxPoint map = m_pMap->ClientToScreen(wxPoint(0, 0));
    const wxPoint mapScroll = m_pMap->CalcUnscrolledPosition(wxPoint(0, 0));
    const wxSize mapSize = m_pMap->GetClientSize();
    const wxPoint palette = m_pPalette->ClientToScreen(wxPoint(0, 0));
    const wxPoint paletteScroll = m_pPalette->CalcUnscrolledPosition(wxPoint(0, 0));
    EditorTrace(
        FormatString("layout map %d %d %d %d scroll %d %d zoom %d palette %d %d scroll %d "
                     "row %d",
                     map.x, map.y, mapSize.x, mapSize.y, mapScroll.x, mapScroll.y, m_pMap->Zoom(),
                     palette.x, palette.y, paletteScroll.y, CTilePalette::kRowHeight));
}

void CEditorFrame::ShowStatus(const wxString& text) {
    SetStatusText(text, 0);
}

// The one way to change tools, used by the menu, the map's keys and the palette, so that the map,
// the checked menu item, the status field and the trace agree.
void CEditorFrame::SetTool(EditTool tool) {
    m_pMap->SetTool(tool);
    // Indexed by the tool's number, so the order must match EditTool. Check only moves the radio
    // mark and sends no menu event, so it does not lead back here.
    static const int ids[] = {ID_TOOL_PENCIL, ID_TOOL_RECTANGLE, ID_TOOL_FILL,
                              ID_TOOL_ERASER, ID_TOOL_PICK,      ID_TOOL_SELECT};
    GetMenuBar()->Check(ids[static_cast<int>(tool)], true);
    SetStatusText(wxString::Format("%s: %s", ToolLabel(tool), U8(TileOf(m_pMap->Tile()).name)), 2);
    EditorTrace(std::string("tool ") + ToolTraceName(tool));
}

// ---- Building ----

void CEditorFrame::BuildMenus() {
    auto* file = new wxMenu;
    file->Append(ID_NEW_STAGE, U8(Tr("New &Stage\tCtrl+N")));
    file->Append(ID_NEW_SET, U8(Tr("New Stage Se&t")));
    file->Append(ID_NEW_PROJECT, U8(Tr("New &Project File...")));
    file->AppendSeparator();
    file->Append(wxID_OPEN, U8(Tr("&Open...\tCtrl+O")));
    file->Append(ID_OPEN_FOLDER, U8(Tr("Open Set &Sources Folder...")));
    file->AppendSeparator();
    file->Append(wxID_SAVE, U8(Tr("&Save\tCtrl+S")));
    file->Append(wxID_SAVEAS, U8(Tr("Save &As...\tCtrl+Shift+S")));
    file->AppendSeparator();
    file->Append(wxID_CLOSE, U8(Tr("&Close\tCtrl+W")));
    file->Append(wxID_EXIT, U8(Tr("&Quit\tCtrl+Q")));

    auto* edit = new wxMenu;
    edit->Append(wxID_UNDO, U8(Tr("&Undo\tCtrl+Z")));
    edit->Append(wxID_REDO, U8(Tr("&Redo\tCtrl+Shift+Z")));
    edit->AppendSeparator();
    edit->Append(wxID_CUT, U8(Tr("Cu&t\tCtrl+X")));
    edit->Append(wxID_COPY, U8(Tr("&Copy\tCtrl+C")));
    edit->Append(wxID_PASTE, U8(Tr("&Paste\tCtrl+V")));
    edit->Append(wxID_DELETE, U8(Tr("&Delete\tDel")));
    edit->AppendSeparator();
    edit->Append(wxID_SELECTALL, U8(Tr("Select &All\tCtrl+A")));
    edit->Append(ID_DESELECT, U8(Tr("Select &None\tCtrl+Shift+A")));

    auto* view = new wxMenu;
    view->Append(ID_ZOOM_IN, U8(Tr("Zoom &In\tCtrl++")));
    view->Append(ID_ZOOM_OUT, U8(Tr("Zoom &Out\tCtrl+-")));
    view->AppendSeparator();
    for (int z = 1; z <= 4; ++z)
        view->AppendRadioItem(ID_ZOOM_1 + z - 1,
                              wxString::Format(wxString::FromUTF8("\u00d7%d\tCtrl+%d"), z, z));

    auto* tools = new wxMenu;
    for (EditTool tool : {EditTool::Pencil, EditTool::Rectangle, EditTool::Fill, EditTool::Eraser,
                          EditTool::Pick, EditTool::Select}) {
        // One letter per tool, in the order of EditTool: the S stands at index 5 for Select. The
        // letter is put in brackets because text after a tab would become a real shortcut.
        static const char keys[] = "PRFEIS";
        // The key works in the map view; shown here, not bound, so text fields keep it.
        tools->AppendRadioItem(
            ID_TOOL_PENCIL + static_cast<int>(tool),
            wxString::Format("%s  (%c)", ToolLabel(tool), keys[static_cast<int>(tool)]));
    }

    auto* stage = new wxMenu;
    stage->Append(ID_TRY, U8(Tr("&Try in the Game\tF5")));
    stage->Append(ID_PROVE, U8(Tr("&Prove Clearable\tF6")));
    stage->Append(ID_PROVE_ALL, U8(Tr("Prove &Every Stage of the Set\tShift+F6")));

    auto* help = new wxMenu;
    help->Append(ID_MANUAL, U8(Tr("&Manual\tF1")));
    help->Append(wxID_ABOUT, U8(Tr("&About")));

    auto* bar = new wxMenuBar;
    bar->Append(file, U8(Tr("&File")));
    bar->Append(edit, U8(Tr("&Edit")));
    bar->Append(view, U8(Tr("&View")));
    bar->Append(tools, U8(Tr("T&ools")));
    bar->Append(stage, U8(Tr("&Stage")));
    bar->Append(help, U8(Tr("&Help")));
    SetMenuBar(bar);

    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnNew(DocumentKind::Stage); }, ID_NEW_STAGE);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnNew(DocumentKind::StageSet); }, ID_NEW_SET);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnNewProject(); }, ID_NEW_PROJECT);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnOpen(); }, wxID_OPEN);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnOpenFolder(); }, ID_OPEN_FOLDER);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Save(false); }, wxID_SAVE);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Save(true); }, wxID_SAVEAS);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_CLOSE);
    Bind(
        wxEVT_MENU,
        [](wxCommandEvent&) {
            // Asks each window in turn and stops at the first that refuses, for example when the
            // user cancels the question about saving. Windows closed before that stay closed.
            for (wxWindow* w : wxTopLevelWindows)
                if (!w->Close()) return;
        },
        wxID_EXIT);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnUndo(false); }, wxID_UNDO);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnUndo(true); }, wxID_REDO);
    // The unary plus turns the enumerators into int. They come from two different enums, and a
    // braced list in a range loop needs a single type.
    for (int id : {+wxID_CUT, +wxID_COPY, +wxID_PASTE, +wxID_DELETE, +wxID_SELECTALL, +ID_DESELECT})
        Bind(
            wxEVT_MENU, [this, id](wxCommandEvent&) { OnClipboard(id); }, id);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { m_pMap->SetZoom(m_pMap->Zoom() + 1); }, ID_ZOOM_IN);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { m_pMap->SetZoom(m_pMap->Zoom() - 1); }, ID_ZOOM_OUT);
    for (int z = 1; z <= 4; ++z)
        Bind(
            wxEVT_MENU, [this, z](wxCommandEvent&) { m_pMap->SetZoom(z); }, ID_ZOOM_1 + z - 1);
    // One handler serves the four zoom items by taking the factor from the id: ID_ZOOM_1 + 2
    // stands for 3. The mark thus follows the map's real zoom, even after Zoom In and Zoom Out.
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) { e.Check(m_pMap->Zoom() == e.GetId() - ID_ZOOM_1 + 1); },
        ID_ZOOM_1, ID_ZOOM_4);
    for (int t = 0; t < 6; ++t)
        Bind(
            wxEVT_MENU, [this, t](wxCommandEvent&) { SetTool(static_cast<EditTool>(t)); },
            ID_TOOL_PENCIL + t);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnTry(); }, ID_TRY);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnProve(false); }, ID_PROVE);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnProve(true); }, ID_PROVE_ALL);
    Bind(
        wxEVT_MENU,
        [](wxCommandEvent&) {
            const wxFileName manual(U8(GetDataRootDirectory() + "manual/editor.html"));
            wxLaunchDefaultBrowser(wxFileName::FileNameToURL(manual));
        },
        ID_MANUAL);
    Bind(
        wxEVT_MENU,
        [](wxCommandEvent&) {
            wxAboutDialogInfo info;
            info.SetName(U8(Tr("Quillorvane Stage Editor")));
            info.SetVersion(QUILLORVANE_VERSION);
            info.SetDescription(U8(Tr("Draw stages, try them in the game, prove them clearable.")));
            wxAboutBox(info);
        },
        wxID_ABOUT);

    // These commands are greyed out while the map has no stage, as with a project file. The
    // toolkit asks again and again, so no code has to update them when the document changes.
    auto needsMap = [this](wxUpdateUIEvent& e) { e.Enable(m_pMap->HasStage()); };
    for (int id : {+ID_TRY, +ID_PROVE, +wxID_CUT, +wxID_COPY, +wxID_PASTE, +wxID_DELETE,
                   +wxID_SELECTALL, +ID_DESELECT, +ID_ZOOM_IN, +ID_ZOOM_OUT})
        Bind(wxEVT_UPDATE_UI, needsMap, id);
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(Set() != nullptr); }, ID_PROVE_ALL);

    // Ctrl+Y redoes as well.
    wxAcceleratorEntry keys[] = {{wxACCEL_CTRL, 'Y', wxID_REDO}};
    SetAcceleratorTable(wxAcceleratorTable(1, keys));
}

// Lays out the settings of the stage on show. Each control ends in ApplyStageProperties, which
// reads the whole page at once, so a new control needs a line there and in UpdateStagePage.
wxPanel* CEditorFrame::BuildStagePage(wxWindow* parent) {
    auto* page = new wxPanel(parent);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    m_pCaption = new wxTextCtrl(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                wxTE_PROCESS_ENTER);
    m_pTimeLimit = Spin(page, 0, 2147483647);
    m_pSpareFlag = new wxCheckBox(page, wxID_ANY, U8(Tr("Spare flag (kept, no effect)")));
    m_pResetTargets = new wxCheckBox(page, wxID_ANY, U8(Tr("Golds come back on a retry")));
    m_pStageNumber = Spin(page, -1, 65535);
    // The limits of the spin controls keep the size from 1 to the editor's maximum, so no stage
    // without cells can be asked for here.
    m_pWidth = Spin(page, 1, kMaxStageWidth);
    m_pHeight = Spin(page, 1, kMaxStageHeight);
    AddRow(page, grid, U8(Tr("Caption")), m_pCaption);
    AddRow(page, grid, U8(Tr("Time limit (s, 0: none)")), m_pTimeLimit);
    AddRow(page, grid, U8(Tr("Stage number (-1: any)")), m_pStageNumber);
    AddRow(page, grid, U8(Tr("Width (tiles)")), m_pWidth);
    AddRow(page, grid, U8(Tr("Height (tiles)")), m_pHeight);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 0, wxALL | wxEXPAND, 8);
    sizer->Add(m_pResetTargets, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    sizer->Add(m_pSpareFlag, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);
    sizer->Add(
        new wxStaticText(page, wxID_ANY,
                         U8(Tr("Blue dashes: the room the balls move in.\nYellow dashes: the "
                               "screen the game shows first.\nRed: a problem's cell."))),
        0, wxALL, 8);
    page->SetSizer(sizer);

    auto apply = [this] { ApplyStageProperties(); };
    OnTextDone(m_pCaption, apply);
    for (wxSpinCtrl* spin : {m_pTimeLimit, m_pStageNumber, m_pWidth, m_pHeight})
        OnSpin(spin, apply);
    m_pSpareFlag->Bind(wxEVT_CHECKBOX, [apply](wxCommandEvent&) { apply(); });
    m_pResetTargets->Bind(wxEVT_CHECKBOX, [apply](wxCommandEvent&) { apply(); });
    return page;
}

// Builds the page for a stage set: the list of stages with its buttons, the selected stage's
// entry, and the fields that belong to the whole set.
wxPanel* CEditorFrame::BuildSetPage(wxWindow* parent) {
    auto* page = new wxPanel(parent);
    m_pStages = new wxListBox(page, wxID_ANY, wxDefaultPosition, wxSize(-1, 200));
    auto* buttons = new wxWrapSizer(wxHORIZONTAL);
    const std::pair<int, wxString> list[] = {{ID_STAGE_ADD, U8(Tr("Add"))},
                                             {ID_STAGE_DUPLICATE, U8(Tr("Duplicate"))},
                                             {ID_STAGE_REMOVE, U8(Tr("Remove"))},
                                             {ID_STAGE_UP, U8(Tr("Up"))},
                                             {ID_STAGE_DOWN, U8(Tr("Down"))}};
    for (const auto& [id, label] : list)
        buttons->Add(new wxButton(page, id, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
                     0, wxRIGHT | wxBOTTOM, 4);
    m_pEntryName = new wxTextCtrl(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                  wxTE_PROCESS_ENTER);
    m_pEntryFlag = Spin(page, -128, 127);
    m_pLives = Spin(page, 0, 65535);
    // In a field of several lines Enter makes a new line, so this text is applied only when the
    // field loses the focus.
    m_pEnding = new wxTextCtrl(page, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 90),
                               wxTE_MULTILINE);
    m_pSpareText = new wxTextCtrl(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                  wxTE_PROCESS_ENTER);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    AddRow(page, grid, U8(Tr("Entry name")), m_pEntryName);
    AddRow(page, grid, U8(Tr("Entry flag")), m_pEntryFlag);
    AddRow(page, grid, U8(Tr("Spare lives")), m_pLives);
    AddRow(page, grid, U8(Tr("Spare text")), m_pSpareText);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(page, wxID_ANY, U8(Tr("Stages"))), 0, wxLEFT | wxTOP, 8);
    sizer->Add(m_pStages, 1, wxALL | wxEXPAND, 8);
    sizer->Add(buttons, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(grid, 0, wxALL | wxEXPAND, 8);
    sizer->Add(new wxStaticText(page, wxID_ANY, U8(Tr("Ending text"))), 0, wxLEFT, 8);
    sizer->Add(m_pEnding, 0, wxALL | wxEXPAND, 8);
    page->SetSizer(sizer);

    m_pStages->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) {
        // A selection made while the page is being refilled is not the user's and must not switch
        // stages.
        if (!m_bUpdating) SelectStage(e.GetSelection());
    });
    // Carries out one button of the stage list. Each case works out the stage to show afterwards
    // in next, and that one is selected only if the change was made. After a refusal the selection
    // stays.
    auto act = [this](int id) {
        CStageSetDocument* set = Set();
        if (!set) return;
        const int i = m_nStage;
        bool done = false;
        int next = i;
        switch (id) {
            case ID_STAGE_ADD:
                next = i + 1;
                // A new stage goes in after the current one. The min covers an empty set, where it
                // goes in at 0; next is then 1, which SelectStage ignores as out of range, and
                // stage 0 stays on show.
                done = set->AddStage(std::min(i + 1, set->StageCount()));
                break;
            case ID_STAGE_DUPLICATE:
                next = i + 1;
                done = set->DuplicateStage(i);
                break;
            case ID_STAGE_REMOVE:
                if (set->StageCount() <= 1) {
                    ShowStatus(U8(Tr("A set keeps at least one stage.")));
                    return;
                }
                // Worked out before the removal, so the last index left is the count minus 2.
                // Removing the last of three stages (i = 2) gives 1; removing the first gives 0,
                // where the former second stage now stands.
                next = std::min(i, set->StageCount() - 2);
                done = set->RemoveStage(i);
                break;
            case ID_STAGE_UP:
                next = i - 1;
                // The first stage cannot go further up; the test stands before the call, so
                // MoveStage never gets -1.
                done = i > 0 && set->MoveStage(i, i - 1);
                break;
            case ID_STAGE_DOWN:
                next = i + 1;
                done = i + 1 < set->StageCount() && set->MoveStage(i, i + 1);
                break;
        }
        if (done) SelectStage(next);
    };
    for (const auto& entry : list) {
        const int id = entry.first;
        // Button events travel up to the parent, so they can be bound on the page. The small
        // lambda act holds only the window's pointer and is copied into each handler.
        page->Bind(
            wxEVT_BUTTON, [act, id](wxCommandEvent&) { act(id); }, id);
    }
    OnTextDone(m_pEntryName, [this] { ApplyEntry(); });
    OnSpin(m_pEntryFlag, [this] { ApplyEntry(); });
    OnSpin(m_pLives, [this] { ApplySetFields(); });
    OnTextDone(m_pSpareText, [this] { ApplySetFields(); });
    m_pEnding->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        ApplySetFields();
    });
    return page;
}

// Builds the page for a project file, which lists map files instead of holding stages. The
// selected row of m_pEntries, and not m_nStage, says which entry the name and flag fields belong
// to.
wxPanel* CEditorFrame::BuildProjectPage(wxWindow* parent) {
    auto* page = new wxPanel(parent);
    m_pBaseDir = new wxStaticText(page, wxID_ANY, wxString());
    m_pEntries = new wxListBox(page, wxID_ANY, wxDefaultPosition, wxSize(-1, 200));
    auto* buttons = new wxWrapSizer(wxHORIZONTAL);
    const std::pair<int, wxString> list[] = {{ID_ENTRY_ADD, U8(Tr("Add..."))},
                                             {ID_ENTRY_REMOVE, U8(Tr("Remove"))},
                                             {ID_ENTRY_UP, U8(Tr("Up"))},
                                             {ID_ENTRY_DOWN, U8(Tr("Down"))},
                                             {ID_ENTRY_OPEN, U8(Tr("Edit Map"))}};
    for (const auto& [id, label] : list)
        buttons->Add(new wxButton(page, id, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
                     0, wxRIGHT | wxBOTTOM, 4);
    m_pProjectEntryName = new wxTextCtrl(page, wxID_ANY, wxString(), wxDefaultPosition,
                                         wxDefaultSize, wxTE_PROCESS_ENTER);
    m_pProjectEntryFlag = Spin(page, -128, 127);
    m_pProjectLives = Spin(page, 0, 65535);
    m_pProjectEnding = new wxTextCtrl(page, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, 90),
                                      wxTE_MULTILINE);
    m_pProjectSpare = new wxTextCtrl(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                     wxTE_PROCESS_ENTER);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    AddRow(page, grid, U8(Tr("Base folder")), m_pBaseDir);
    AddRow(page, grid, U8(Tr("Map file")), m_pProjectEntryName);
    AddRow(page, grid, U8(Tr("Entry flag")), m_pProjectEntryFlag);
    AddRow(page, grid, U8(Tr("Spare lives")), m_pProjectLives);
    AddRow(page, grid, U8(Tr("Spare text")), m_pProjectSpare);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(page, wxID_ANY,
                                U8(Tr("Stages (map files relative to the base "
                                      "folder)"))),
               0, wxLEFT | wxTOP, 8);
    sizer->Add(m_pEntries, 1, wxALL | wxEXPAND, 8);
    sizer->Add(buttons, 0, wxLEFT | wxRIGHT, 8);
    sizer->Add(grid, 0, wxALL | wxEXPAND, 8);
    sizer->Add(new wxStaticText(page, wxID_ANY, U8(Tr("Ending text"))), 0, wxLEFT, 8);
    sizer->Add(m_pProjectEnding, 0, wxALL | wxEXPAND, 8);
    page->SetSizer(sizer);

    m_pEntries->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        // Selecting a row changes nothing in the document, so no notice comes from the history;
        // the page is refilled directly to show that row's name and flag.
        if (!m_bUpdating) UpdateProjectPage();
    });
    auto act = [this](int id) {
        CProjectDocument* project = Project();
        if (!project) return;
        const int i = m_pEntries->GetSelection();
        const int count = static_cast<int>(project->Project().m_entries.size());
        switch (id) {
            case ID_ENTRY_ADD: {
                wxFileDialog dialog(
                    this, U8(Tr("Choose the stage's map file")), U8(project->BaseDir()), wxString(),
                    U8(Tr("Single stages (*.qmp)|*.qmp")), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
                if (dialog.ShowModal() != wxID_OK) return;
                wxFileName name(dialog.GetPath());
                // Entries are stored relative to the project's folder: with the base /sets/a, the
                // file /sets/a/maps/one.qmp becomes maps/one.qmp. A project without a folder yet
                // keeps the full path.
                if (!project->BaseDir().empty()) name.MakeRelativeTo(U8(project->BaseDir()));
                // After the selected entry, or at the end when none is selected: with row 1 of 4
                // selected the new entry gets index 2, with no selection index 4.
                const int at = i == wxNOT_FOUND ? count : i + 1;
                // Selecting the new row relies on the list having been refilled by then, through
                // the history's notice and DocumentChanged.
                if (project->AddEntry(at, Utf8(name.GetFullPath()))) m_pEntries->SetSelection(at);
                break;
            }
            case ID_ENTRY_REMOVE:
                if (i != wxNOT_FOUND) project->RemoveEntry(i);
                break;
            case ID_ENTRY_UP:
                // The test i > 0 shuts out both the first entry and wxNOT_FOUND, which is -1.
                if (i > 0 && project->MoveEntry(i, i - 1)) m_pEntries->SetSelection(i - 1);
                break;
            case ID_ENTRY_DOWN:
                if (i != wxNOT_FOUND && i + 1 < count && project->MoveEntry(i, i + 1))
                    m_pEntries->SetSelection(i + 1);
                break;
            case ID_ENTRY_OPEN:
                // No window is offered for reuse, so the map opens beside the project and the
                // project stays on show.
                if (i != wxNOT_FOUND) m_app.OpenFile(project->EntryPath(i));
                break;
        }
        // Runs after each command that did not return early, because a selection set by code sends
        // no event and the name and flag fields would still show the former row.
        UpdateProjectPage();
    };
    for (const auto& entry : list) {
        const int id = entry.first;
        page->Bind(
            wxEVT_BUTTON, [act, id](wxCommandEvent&) { act(id); }, id);
    }
    m_pEntries->Bind(wxEVT_LISTBOX_DCLICK, [act](wxCommandEvent&) { act(ID_ENTRY_OPEN); });
    OnTextDone(m_pProjectEntryName, [this] { ApplyEntry(); });
    OnSpin(m_pProjectEntryFlag, [this] { ApplyEntry(); });
    OnSpin(m_pProjectLives, [this] { ApplyProjectFields(); });
    OnTextDone(m_pProjectSpare, [this] { ApplyProjectFields(); });
    m_pProjectEnding->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        e.Skip();
        ApplyProjectFields();
    });
    return page;
}

wxPanel* CEditorFrame::BuildProblemsPage(wxWindow* parent) {
    auto* page = new wxPanel(parent);
    m_pProblems = new wxListBox(page, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pProblems, 1, wxALL | wxEXPAND, 8);
    page->SetSizer(sizer);
    auto jump = [this](wxCommandEvent& e) {
        const int i = e.GetSelection();
        // A row number serves as an index into m_problems, which UpdateProblems fills in the order
        // of the list. An event without a selection carries -1 and is ignored.
        if (i < 0 || i >= static_cast<int>(m_problems.size())) return;
        const auto& [stage, p] = m_problems[i];
        if (stage >= 0 && stage != m_nStage) SelectStage(stage);
        if (p.located) {
            m_pMap->JumpTo(p.column, p.row);
            EditorTrace(FormatString("jumped to %d %d", p.column, p.row));
        }
        m_pMap->SetFocus();
    };
    m_pProblems->Bind(wxEVT_LISTBOX, jump);
    m_pProblems->Bind(wxEVT_LISTBOX_DCLICK, jump);
    return page;
}

// ---- Applying the side panel ----

void CEditorFrame::ApplyStageProperties() {
    if (m_bUpdating) return;
    std::optional<CStageEditor> editor = CurrentEditor();
    if (!editor) return;
    // Starts from the stage's present settings and overwrites those the page shows, so a property
    // without a control here would keep its value.
    StageProperties p = editor->Properties();
    p.caption = Utf8(m_pCaption->GetValue());
    p.timeLimit = m_pTimeLimit->GetValue();
    p.spareFlag = m_pSpareFlag->GetValue();
    p.resetTargets = m_pResetTargets->GetValue();
    p.stageNumber = m_pStageNumber->GetValue();
    p.width = m_pWidth->GetValue();
    p.height = m_pHeight->GetValue();
    // The history gets the English id of the name; EditName translates it when the menu shows it.
    editor->SetProperties(p, Tr("Stage settings").Id());
}

// Writes the fields that belong to the whole set. ApplyProjectFields does the same for a project
// file with its own controls, since both pages exist in each window.
void CEditorFrame::ApplySetFields() {
    if (m_bUpdating) return;
    CStageSetDocument* set = Set();
    if (!set) return;
    ProjectFields f = set->Fields();
    f.lives = m_pLives->GetValue();
    f.endingText = Utf8(m_pEnding->GetValue());
    f.spareText = Utf8(m_pSpareText->GetValue());
    set->SetFields(f);
}

void CEditorFrame::ApplyProjectFields() {
    if (m_bUpdating) return;
    CProjectDocument* project = Project();
    if (!project) return;
    ProjectFields f = project->Fields();
    f.lives = m_pProjectLives->GetValue();
    f.endingText = Utf8(m_pProjectEnding->GetValue());
    f.spareText = Utf8(m_pProjectSpare->GetValue());
    project->SetFields(f);
}

// Shared by the set and project pages. For a set the entry is the stage on show; for a project it
// is the selected row, and with none selected nothing is written.
void CEditorFrame::ApplyEntry() {
    if (m_bUpdating) return;
    if (CStageSetDocument* set = Set()) {
        if (m_nStage < set->StageCount())
            set->SetStageEntry(m_nStage, Utf8(m_pEntryName->GetValue()), m_pEntryFlag->GetValue());
    } else if (CProjectDocument* project = Project()) {
        const int i = m_pEntries->GetSelection();
        if (i != wxNOT_FOUND)
            project->SetEntry(i, Utf8(m_pProjectEntryName->GetValue()),
                              m_pProjectEntryFlag->GetValue());
    }
}

// ---- File commands ----

void CEditorFrame::OnNew(DocumentKind kind) {
    std::unique_ptr<CEditDocument> document;
    if (kind == DocumentKind::StageSet)
        document = CStageSetDocument::New();
    else
        document = CStageDocument::New();
    if (IsUntouched())
        SetDocument(std::move(document));
    else
        m_app.NewWindow(std::move(document));
}

void CEditorFrame::OnNewProject() {
    // A new project file is named at once and written there.
    // The dialog's texts are the document model's, in the language in use.
    ChooseNewProjectFile choose = [this](const NewProjectDialog& d) -> std::optional<std::string> {
        wxFileDialog dialog(this, U8(d.title), wxString(), wxString(), FileFilter(d.filter),
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        EditorTrace("dialog " + Utf8(dialog.GetMessage()));
        if (dialog.ShowModal() != wxID_OK) return std::nullopt;
        wxFileName name(dialog.GetPath());
        if (!name.HasExt()) name.SetExt(U8(d.defaultExtension));
        return Utf8(name.GetFullPath());
    };
    std::string error;
    std::unique_ptr<CProjectDocument> project = CProjectDocument::New(choose, &error);
    // No project and no error text ends the command quietly; a message appears only when there is
    // something to tell.
    if (!project) {
        if (!error.empty())
            wxMessageBox(U8(error), U8(Tr("Quillorvane Stage Editor")), wxOK | wxICON_WARNING,
                         this);
        return;
    }
    EditorTrace("new project " + project->Path());
    if (IsUntouched())
        SetDocument(std::move(project));
    else
        m_app.NewWindow(std::move(project));
}

void CEditorFrame::OnOpen() {
    wxFileDialog dialog(
        this, U8(Tr("Open")), wxString(), wxString(),
        U8(Tr("Stage files (*.qmp;*.qvl;*.qpr;*.txt)|*.qmp;*.qvl;*.qpr;*.txt|Single stages "
              "(*.qmp)|*.qmp|Stage sets (*.qvl)|*.qvl|Project files (*.qpr)|*.qpr|Stage texts "
              "(*.txt)|*.txt|All files|*")),
        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    EditorTrace("dialog " + Utf8(dialog.GetMessage()));
    if (dialog.ShowModal() != wxID_OK) return;
    // This window is offered for reuse; the application takes it only when it holds an untouched
    // new document, and opens another window otherwise.
    m_app.OpenFile(Utf8(dialog.GetPath()), this);
}

void CEditorFrame::OnOpenFolder() {
    wxDirDialog dialog(this,
                       U8(Tr("Open the folder of a stage set's texts (with its project.txt)")));
    if (dialog.ShowModal() != wxID_OK) return;
    m_app.OpenFile(Utf8(dialog.GetPath()), this);
}

// Writes the document and returns whether that was done. With choose set, or when the document has
// no file yet, it asks for a path first. Both a cancelled dialog and a failed write give false,
// and AskToSave and OnProve depend on that to stop what they were doing.
bool CEditorFrame::Save(bool choose) {
    // A field being typed in counts as done.
    ApplyStageProperties();
    std::string path = m_pDocument->Path();
    const DocumentKind kind = m_pDocument->Kind();
    if (choose || path.empty()) {
        if (kind == DocumentKind::StageSet || kind == DocumentKind::SetSource) {
            wxFileDialog dialog(this, U8(Tr("Save the stage set")), wxString(), wxString(),
                                U8(Tr("Stage sets (*.qvl)|*.qvl|Set sources (project.txt in a "
                                      "folder)|project.txt")),
                                wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
            // The dialog starts on the form the document already has; the filter chosen there then
            // decides the name and so the form it is saved in.
            if (kind == DocumentKind::SetSource) dialog.SetFilterIndex(1);
            EditorTrace("dialog " + Utf8(dialog.GetMessage()));
            if (dialog.ShowModal() != wxID_OK) return false;
            wxFileName name(dialog.GetPath());
            if (dialog.GetFilterIndex() == 0 && !name.HasExt()) name.SetExt("qvl");
            // A set's sources are a folder with a project.txt in it, so any name typed is
            // replaced: /sets/a/new.txt becomes /sets/a/project.txt.
            if (dialog.GetFilterIndex() == 1) name.SetFullName("project.txt");
            path = Utf8(name.GetFullPath());
        } else if (kind == DocumentKind::Project) {
            wxFileDialog dialog(this, U8(Tr("Save the project file")), wxString(), wxString(),
                                FileFilter(CQuilPrjDoc::kFileFilter),
                                wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
            EditorTrace("dialog " + Utf8(dialog.GetMessage()));
            if (dialog.ShowModal() != wxID_OK) return false;
            wxFileName name(dialog.GetPath());
            if (!name.HasExt()) name.SetExt("qpr");
            path = Utf8(name.GetFullPath());
        } else {
            wxFileDialog dialog(this, U8(Tr("Save the stage")), wxString(), wxString(),
                                U8(Tr("Single stages (*.qmp)|*.qmp|Stage texts (*.txt)|*.txt")),
                                wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
            if (kind == DocumentKind::StageText) dialog.SetFilterIndex(1);
            EditorTrace("dialog " + Utf8(dialog.GetMessage()));
            if (dialog.ShowModal() != wxID_OK) return false;
            wxFileName name(dialog.GetPath());
            if (!name.HasExt()) name.SetExt(dialog.GetFilterIndex() == 0 ? "qmp" : "txt");
            path = Utf8(name.GetFullPath());
        }
    }
    std::string error;
    // Lets the document put a question of its own to the user during the save, without knowing
    // about windows.
    const AskYesNo ask = [this](const std::string& question) {
        return wxMessageBox(U8(question), U8(Tr("Quillorvane Stage Editor")),
                            wxYES_NO | wxICON_QUESTION, this) == wxYES;
    };
    if (!m_pDocument->Save(path, &error, ask)) {
        // An empty error is not reported: there is nothing to show, and the caller still learns
        // from false that no save took place.
        if (!error.empty()) {
            EditorTrace("save failed: " + error);
            wxMessageBox(wxString::Format(U8(Tr("The file was not saved:\n%s")), U8(error)),
                         U8(Tr("Quillorvane Stage Editor")), wxOK | wxICON_WARNING, this);
        }
        return false;
    }
    EditorTrace("saved " + m_pDocument->Path());
    ShowStatus(wxString::Format(U8(Tr("Saved %s")), U8(m_pDocument->Path())));
    // Refreshes the title and pages by hand, as the star and the file name may have changed
    // without any edit.
    DocumentChanged();
    return true;
}

bool CEditorFrame::AskToSave() {
    if (!m_pDocument->IsModified()) return true;
    const int answer = wxMessageBox(
        wxString::Format(U8(Tr("Save the changes to %s before closing?")),
                         U8(m_pDocument->DisplayName())),
        U8(Tr("Quillorvane Stage Editor")), wxYES_NO | wxCANCEL | wxICON_QUESTION, this);
    if (answer == wxCANCEL) return false;
    // Yes closes the window only if the save succeeds. Cancelling the file dialog therefore also
    // keeps the window open, with the changes still in it.
    if (answer == wxYES) return Save(false);
    return true;
}

void CEditorFrame::OnClose(wxCloseEvent& event) {
    // When the close cannot be refused, the question is not asked, since a refusal could not be
    // honoured.
    if (event.CanVeto() && !AskToSave()) {
        event.Veto();
        return;
    }
    // Destroy puts the deletion off until waiting events are handled, which a plain delete would
    // not do.
    Destroy();
}

// ---- Edit commands ----

void CEditorFrame::OnUndo(bool redo) {
    // A text field keeps its own undo.
    if (auto* text = dynamic_cast<wxTextCtrl*>(FindFocus())) {
        if (redo)
            text->Redo();
        else
            text->Undo();
        return;
    }
    CEditHistory& history = m_pDocument->History();
    // The name is read before the step, because afterwards the history stands elsewhere and would
    // name another edit.
    const std::string name = redo ? history.RedoName() : history.UndoName();
    if (redo ? history.Redo() : history.Undo())
        EditorTrace(std::string(redo ? "redo " : "undo ") + name);
}

void CEditorFrame::OnClipboard(int command) {
    // The shortcuts of the Edit menu reach the window first, so a text field with the focus would
    // lose its own cut, copy and paste. They are passed on to it here, and the map is left alone.
    if (auto* text = dynamic_cast<wxTextCtrl*>(FindFocus())) {
        switch (command) {
            case wxID_CUT:
                text->Cut();
                break;
            case wxID_COPY:
                text->Copy();
                break;
            case wxID_PASTE:
                text->Paste();
                break;
            case wxID_SELECTALL:
                text->SelectAll();
                break;
            case wxID_DELETE: {
                long from = 0, to = 0;
                text->GetSelection(&from, &to);
                // Without a selection both ends are the caret's position, and the one character
                // after it goes, as the Del key does: a caret at 3 removes the range 3 to 4.
                text->Remove(from, to > from ? to : from + 1);
                break;
            }
        }
        return;
    }
    CStageEditor* editor = m_pMap->Editor();
    if (!editor) return;
    const CellRect selection = m_pMap->Selection();
    switch (command) {
        case wxID_SELECTALL:
            m_pMap->SetSelection({0, 0, editor->Width(), editor->Height()});
            return;
        case ID_DESELECT:
            m_pMap->SetSelection({});
            return;
        case wxID_DELETE:
            if (!selection.IsEmpty()) editor->Erase(selection);
            return;
        case wxID_COPY:
        case wxID_CUT: {
            if (selection.IsEmpty()) {
                ShowStatus(U8(Tr("Select cells first (the Select tool, S).")));
                return;
            }
            // Kept in the window as well as put on the system clipboard, so copying within the
            // window works even when the clipboard cannot be opened.
            m_clipboard = command == wxID_CUT ? editor->Cut(selection) : editor->Copy(selection);
            if (wxTheClipboard->Open()) {
                // The clipboard takes ownership of the data object, so it must not be deleted
                // here. As text, a block can be pasted into another window of the editor too.
                wxTheClipboard->SetData(new wxTextDataObject(U8(TileBlockToText(m_clipboard))));
                wxTheClipboard->Close();
            }
            EditorTrace(FormatString("%s %dx%d", command == wxID_CUT ? "cut" : "copied",
                                     m_clipboard.width, m_clipboard.height));
            return;
        }
        case wxID_PASTE: {
            // The window's own copy is only the fallback. When the system clipboard holds text
            // that reads as a block of tiles, that one wins, since it may have been copied later
            // in another window; other text leaves the fallback in place.
            TileBlock block = m_clipboard;
            if (wxTheClipboard->Open()) {
                wxTextDataObject text;
                if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) && wxTheClipboard->GetData(text))
                    if (std::optional<TileBlock> b = TileBlockFromText(Utf8(text.GetText())))
                        block = *b;
                wxTheClipboard->Close();
            }
            if (block.IsEmpty()) return;
            const wxPoint at = m_pMap->PasteCell();
            editor->Paste(block, at.x, at.y);
            // The pasted block becomes the selection, so it can be cut or erased again at once.
            m_pMap->SetSelection({at.x, at.y, block.width, block.height});
            EditorTrace(
                FormatString("pasted %dx%d at %d %d", block.width, block.height, at.x, at.y));
            return;
        }
    }
}

// ---- Try and Prove ----

void CEditorFrame::OnTry() {
    std::optional<CStageEditor> editor = CurrentEditor();
    if (!editor) return;
    if (m_pTry) {
        ShowStatus(U8(Tr("The stage is being tried already: close the game's window first.")));
        return;
    }
    // Tries and proofs shut each other out: this test refuses a try during a proof, and OnProve
    // refuses while triesRunning is above 0. So the full run that TryEnded makes never meets a
    // search.
    if (m_app.proving) return;
    ApplyStageProperties();
    ++m_nTries;
    m_tryStage = m_app.TempPath() + FormatString("try-%d.qmp", m_nTries);
    m_tryRecord = m_app.TempPath() + FormatString("try-%d.qvr", m_nTries);
    const std::vector<uint8_t> bytes = TryStageBytes(editor->Map());
    std::string error;
    if (!ReplaceFileAtomically(m_tryStage, bytes.data(), bytes.size(), &error)) {
        wxMessageBox(U8(error), U8(Tr("Quillorvane Stage Editor")), wxOK | wxICON_WARNING, this);
        return;
    }
    const std::string game = m_app.GamePath();
    // The arguments go to the game as separate strings without a shell, so paths with spaces need
    // no quoting. The list must end with a null pointer, and the strings behind the c_str() calls
    // must live until wxExecute has returned.
    const char* argv[] = {game.c_str(),       "--try", "--record", m_tryRecord.c_str(),
                          m_tryStage.c_str(), nullptr};
    auto* process = new CTryProcess(this);
    const long pid = wxExecute(argv, wxEXEC_ASYNC, process);
    if (pid <= 0) {
        // No child was started, so OnTerminate will not come to delete the object.
        delete process;
        wxMessageBox(wxString::Format(U8(Tr("The game could not be started (%s).")), U8(game)),
                     U8(Tr("Quillorvane Stage Editor")), wxOK | wxICON_WARNING, this);
        return;
    }
    m_pTry = process;
    // Counted only once the game runs. The count is given back in exactly one of two places:
    // TryEnded, or the window's destructor if it goes first.
    ++m_app.triesRunning;
    EditorTrace(FormatString("try started %ld", pid));
    ShowStatus(
        U8(Tr("Trying the stage in the game: close its window (or choose the title or quit "
              "in its pause menu) to come back.")));
}

// Called from CTryProcess when the game has ended. The verdict comes from the recording, which
// ReviewTry judges together with the stage file; the exit code appears only in the message for a
// missing or unusable recording.
void CEditorFrame::TryEnded(int exitCode) {
    // The process object deletes itself right after this call, so the pointer is cleared first; it
    // also allows the next try.
    m_pTry = nullptr;
    --m_app.triesRunning;
    const TryOutcome outcome = ReviewTry(m_tryStage, m_tryRecord);
    wxString text;
    if (!outcome.error.empty())
        text = wxString::Format(U8(Tr("The try ended (exit code %d) and left no recording: %s")),
                                exitCode, U8(outcome.error));
    else if (outcome.Cleared())
        text = wxString::Format(U8(Tr("Try: cleared after %.1f s (%d clears, %d misses).")),
                                outcome.firstClearTick / 100.0, outcome.clears, outcome.misses);
    else
        text = wxString::Format(U8(Tr("Try: not cleared; %d of %d golds at best, %d misses.")),
                                outcome.bestTaken, outcome.goldsTotal, outcome.misses);
    EditorTrace(FormatString("try ended %s clears %d misses %d",
                             outcome.Cleared() ? "cleared" : "not-cleared", outcome.clears,
                             outcome.misses));
    ShowStatus(text);
    // Back where the stage was left.
    Raise();
    m_pMap->SetFocus();
}

// Proves the stage on show, or with all set each stage of the set. Steps that can fail or be
// refused come first: a try in progress, saving, and finding the target. Only then does the dialog
// start the search.
void CEditorFrame::OnProve(bool all) {
    if (!m_pMap->HasStage()) return;
    if (m_app.triesRunning > 0) {
        ShowStatus(U8(Tr("A stage is being tried: close the game's window before proving.")));
        return;
    }
    ApplyStageProperties();
    // The replay is bound to the file's bytes: prove what is on disk.
    if (m_pDocument->IsModified() || m_pDocument->Path().empty()) {
        const int answer = wxMessageBox(
            U8(Tr("A proof is made for the saved file. Save the changes first?")),
            U8(Tr("Quillorvane Stage Editor")), wxOK | wxCANCEL | wxICON_QUESTION, this);
        // Both refusing and a save that does not succeed end the command, so no proof is made for
        // a file that differs from what is on the screen.
        if (answer != wxOK || !Save(false)) return;
    }
    std::string error;
    const std::optional<ProofTarget> target =
        ProofTargetFor(*m_pDocument, m_app.TempPath(), &error);
    if (!target) {
        wxMessageBox(U8(error), U8(Tr("Quillorvane Stage Editor")), wxOK | wxICON_WARNING, this);
        return;
    }
    // With a set of three stages and all set this is {0, 1, 2}; otherwise it is the one on show. A
    // document that is not a set uses stage 0.
    std::vector<int> stages;
    if (CStageSetDocument* set = Set(); set && all)
        for (int i = 0; i < set->StageCount(); ++i) stages.push_back(i);
    else
        stages.push_back(Set() ? m_nStage : 0);
    CProveDialog dialog(this, *target, stages, Set() ? Set()->StageCount() : 1);
    // Other events are still handled while the modal dialog runs, and the flag lets OnTry in any
    // window see that a search is on.
    m_app.proving = true;
    dialog.ShowModal();
    m_app.proving = false;
    wxString summary;
    for (const wxString& line : dialog.results) summary += line + "\n";
    ShowStatus(dialog.results.empty() ? wxString() : dialog.results.back());
    // A box appears when there are several lines to read or when no replay was written. A single
    // stage that was proved gets only the line in the status bar.
    if (!dialog.results.empty() && (stages.size() > 1 || dialog.written == 0))
        wxMessageBox(summary, U8(Tr("Prove")), wxOK | wxICON_INFORMATION, this);
    m_pMap->SetFocus();
}
