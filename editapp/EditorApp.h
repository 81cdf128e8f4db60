#pragma once
// The stage editor's application: its host, the one stage renderer of the process, the
// temporary folder that tries and proofs use, and the windows, one per open document.

#include <wx/app.h>

#include <memory>
#include <string>
#include <vector>

#include "app/UiLanguage.h"
#include "base/Host.h"

class CEditDocument;
class CWxTranslator;
class ITranslator;
class CEditorFrame;
class CStageRenderer;
class CTempFolder;

// Message boxes from the main thread as the toolkit's; from any other thread (the search's)
// on standard error, since windows belong to the main thread.
class CEditorHost : public IHost {
public:
    void MessageBox(const std::string& text, const std::string& caption, MessageIcon icon) override;
    void PostClose() override;
    uint32_t GetTime() override;
    void Sleep(uint32_t milliseconds) override;
};

class CEditorApp : public wxApp {
public:
    CEditorApp();
    ~CEditorApp() override;
    void SetFiles(std::vector<std::string> files) { m_files = std::move(files); }
    // The language of the menus, dialogs and messages: the desktop's, as main() found it.
    void SetUiLanguage(UiLanguage language) { m_language = language; }

    bool OnInit() override;
    int OnExit() override;

    CStageRenderer& Renderer() { return *m_pRenderer; }
    const std::string& TempPath() const;
    // The game program beside this one.
    std::string GamePath() const;

    // Opens the file in a window of its own, or in the window given when that one holds an
    // untouched new document. Reports a file that does not open and returns null.
    CEditorFrame* OpenFile(const std::string& path, CEditorFrame* reuse = nullptr);
    // A window for a document.
    CEditorFrame* NewWindow(std::unique_ptr<CEditDocument> document);
    void FrameGone(CEditorFrame* frame);

    // Tries running in any window, and whether a proof is being made: a try is looked at
    // afterwards with a full run of the game, which must not meet a search on its thread.
    int triesRunning = 0;
    bool proving = false;

private:
    // Installs the toolkit's translations of m_language, ours and its own.
    void UseLanguage();

    CEditorHost m_host;
    UiLanguage m_language = UiLanguage::English;
    std::unique_ptr<CWxTranslator> m_pTranslator;
    const ITranslator* m_pPreviousTranslator = nullptr;
    std::unique_ptr<CStageRenderer> m_pRenderer;
    std::unique_ptr<CTempFolder> m_pTemp;
    std::vector<std::string> m_files;
    std::vector<CEditorFrame*> m_frames;
};

wxDECLARE_APP(CEditorApp);

// "editor: " + line on standard error when the game's trace is on (tests read it).
void EditorTrace(const std::string& line);
