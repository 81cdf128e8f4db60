#pragma once
// One window of the stage editor, holding one document: the palette on the left, the map view
// in the middle, and on the right the stage's settings, the set's (or project's) stages and
// fields, and the problems found as you draw. The menus carry the file commands, the edit
// commands with undo and the clipboard, the zoom, the tools, and Try (F5) and Prove (F6).

#include <wx/frame.h>

#include <memory>
#include <optional>
#include <string>

#include "MapView.h"
#include "editor/Documents.h"

class CEditorApp;
class CTilePalette;
class CTryProcess;
class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxListBox;
class wxNotebook;
class wxPanel;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;
class wxTextCtrl;

class CEditorFrame : public wxFrame {
public:
    CEditorFrame(CEditorApp& app, std::unique_ptr<CEditDocument> document);
    ~CEditorFrame() override;

    // A new document nobody has changed: an open replaces it rather than opening a window.
    bool IsUntouched() const;
    void SetDocument(std::unique_ptr<CEditDocument> document);
    CEditDocument& Document() { return *m_pDocument; }

    // Called by the try's process when the game has ended.
    void TryEnded(int exitCode);

private:
    // ---- Building the window ----
    void BuildMenus();
    wxPanel* BuildStagePage(wxWindow* parent);
    wxPanel* BuildSetPage(wxWindow* parent);
    wxPanel* BuildProjectPage(wxWindow* parent);
    wxPanel* BuildProblemsPage(wxWindow* parent);

    // ---- Keeping the window in step with the document ----
    void DocumentChanged();
    void UpdateTitle();
    void UpdateStagePage();
    void UpdateSetPage();
    void UpdateProjectPage();
    void UpdateProblems();
    void SelectStage(int index);
    void TraceLayout();

    CStageSetDocument* Set();
    CProjectDocument* Project();
    CStageDocument* Stage();
    std::optional<CStageEditor> CurrentEditor();

    // ---- Commands ----
    void OnNew(DocumentKind kind);
    void OnNewProject();
    void OnOpen();
    void OnOpenFolder();
    bool Save(bool choose);
    bool AskToSave();
    void OnClose(wxCloseEvent& event);
    void OnUndo(bool redo);
    void OnClipboard(int command);
    void OnTry();
    void OnProve(bool all);
    void ApplyStageProperties();
    void ApplySetFields();
    void ApplyProjectFields();
    void ApplyEntry();
    void SetTool(EditTool tool);
    void ShowStatus(const wxString& text);

    CEditorApp& m_app;
    std::unique_ptr<CEditDocument> m_pDocument;
    int m_nStage = 0;  // the stage of a set in the map view
    bool m_bUpdating = false;

    CTilePalette* m_pPalette = nullptr;
    CMapView* m_pMap = nullptr;
    wxNotebook* m_pNotebook = nullptr;
    wxPanel* m_pStagePage = nullptr;
    wxPanel* m_pSetPage = nullptr;
    wxPanel* m_pProjectPage = nullptr;
    // The stage's settings.
    wxTextCtrl* m_pCaption = nullptr;
    wxSpinCtrl* m_pTimeLimit = nullptr;
    wxCheckBox* m_pSpareFlag = nullptr;
    wxCheckBox* m_pResetTargets = nullptr;
    wxSpinCtrl* m_pStageNumber = nullptr;
    wxSpinCtrl* m_pWidth = nullptr;
    wxSpinCtrl* m_pHeight = nullptr;
    // A set's stages and fields.
    wxListBox* m_pStages = nullptr;
    wxTextCtrl* m_pEntryName = nullptr;
    wxSpinCtrl* m_pEntryFlag = nullptr;
    wxSpinCtrl* m_pLives = nullptr;
    wxTextCtrl* m_pEnding = nullptr;
    wxTextCtrl* m_pSpareText = nullptr;
    // A project's entries and fields.
    wxStaticText* m_pBaseDir = nullptr;
    wxListBox* m_pEntries = nullptr;
    wxTextCtrl* m_pProjectEntryName = nullptr;
    wxSpinCtrl* m_pProjectEntryFlag = nullptr;
    wxSpinCtrl* m_pProjectLives = nullptr;
    wxTextCtrl* m_pProjectEnding = nullptr;
    wxTextCtrl* m_pProjectSpare = nullptr;
    // Problems.
    wxListBox* m_pProblems = nullptr;
    std::vector<std::pair<int, StageProblem>> m_problems;  // stage (-1 alone), problem

    // The clipboard of cells when the system's holds none.
    TileBlock m_clipboard;
    // A try in progress, and its files.
    CTryProcess* m_pTry = nullptr;
    std::string m_tryStage, m_tryRecord;
    int m_nTries = 0;
};
