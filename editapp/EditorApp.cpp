/*
 * Runs the stage editor as a wxWidgets application: it sets up the process-wide services, opens
 * one window per document and takes the services down again at exit. Start-up installs the host
 * and the translator first, then loads the pattern data, and gives up with a message if that data
 * is not ready. Documents then pass from a path through OpenFile into a frame, which m_frames
 * tracks. The host object gives code that knows nothing of wxWidgets its message boxes, closing,
 * clock and sleep.
 */
#include "EditorApp.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include <clocale>
#include <cstdio>

#include "EditorFrame.h"
#include "StageRenderer.h"
#include "app/WxTranslator.h"
#include "base/Paths.h"
#include "base/Translate.h"
#include "editor/Documents.h"
#include "headless/HeadlessFrame.h"
#include "headless/TempFolder.h"
#include "scene/GameTrace.h"

wxIMPLEMENT_APP_NO_MAIN(CEditorApp);

namespace {

wxString U8(const std::string& text) {
    return wxString::FromUTF8(text);
}

}  // namespace

void EditorTrace(const std::string& line) {
    GameTrace("editor: " + line);
}

void CEditorHost::MessageBox(const std::string& text, const std::string& caption,
                             MessageIcon icon) {
    // wxWidgets windows may be used only from the main thread, so a message from a worker goes to
    // stderr and the call returns without waiting for an answer.
    if (!wxIsMainThread()) {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        return;
    }
    EditorTrace("message: " + text);
    long style = wxOK;
    if (icon == MessageIcon::Error) style |= wxICON_ERROR;
    if (icon == MessageIcon::Warning) style |= wxICON_WARNING;
    if (icon == MessageIcon::Information) style |= wxICON_INFORMATION;
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), style,
                 wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}

void CEditorHost::PostClose() {
    // Close sends a close event, which the window's handler may veto, so the window can still be
    // there afterwards.
    if (wxTheApp && wxTheApp->GetTopWindow()) wxTheApp->GetTopWindow()->Close();
}

uint32_t CEditorHost::GetTime() {
    return timeGetTime();
}

void CEditorHost::Sleep(uint32_t milliseconds) {
    ::Sleep(milliseconds);
}

CEditorApp::CEditorApp() = default;
CEditorApp::~CEditorApp() = default;

bool CEditorApp::OnInit() {
    SetHost(&m_host);
    // Has to come before the first Tr call below, or the display name and the error text would
    // miss the chosen language.
    UseLanguage();
    SetAppName("quillorvane-edit");
    SetAppDisplayName(U8(Tr("Quillorvane Stage Editor")));
    wxInitAllImageHandlers();

    const std::string root = FindDataRoot();
    // With no data root the renderer stays null, and the test below reports that the same way as a
    // renderer that is not ready.
    if (!root.empty()) m_pRenderer = std::make_unique<CStageRenderer>(root);
    if (!m_pRenderer || !m_pRenderer->IsReady()) {
        wxMessageBox(
            U8(Tr("The game's pattern data (data/bmps.dar) was not found or is damaged: the "
                  "editor cannot show stages without it.")),
            GetAppDisplayName(), wxOK | wxICON_ERROR);
        return false;
    }
    m_pTemp = std::make_unique<CTempFolder>("qv-edit");

    for (const std::string& file : m_files) OpenFile(file);
    // A file that fails to open adds no frame, so if all of them fail, or none were given, the
    // editor still starts with a new stage.
    if (m_frames.empty()) NewWindow(CStageDocument::New());
    return true;
}

void CEditorApp::UseLanguage() {
    // GTK's own labels (the buttons of its boxes, its file dialogs) follow the desktop's
    // messages locale; the toolkit leaves the C library in the "C" one.
    std::setlocale(LC_MESSAGES, "");
    // Kept so that OnExit can put it back before m_pTranslator is destroyed with the application
    // object.
    m_pPreviousTranslator = &Translator();
    m_pTranslator = std::make_unique<CWxTranslator>(m_language);
    // Without its catalog beside the program, a Japanese run still speaks Japanese: the same
    // catalog is built into the program.
    if (m_language == UiLanguage::English || m_pTranslator->HasProgramCatalog())
        SetTranslator(m_pTranslator.get());
    else
        SetTranslator(&JapaneseTranslator());
    EditorTrace(std::string("ui language: ") + UiLanguageCode(m_language));
}

int CEditorApp::OnExit() {
    m_pRenderer.reset();
    m_pTemp.reset();
    SetHost(nullptr);
    // The toolkit's translations end with it.
    SetTranslator(m_pPreviousTranslator);
    return wxApp::OnExit();
}

const std::string& CEditorApp::TempPath() const {
    // Valid only from the creation of the folder in OnInit until OnExit resets it.
    return m_pTemp->Path();
}

std::string CEditorApp::GamePath() const {
    return GetModuleDirectory() + "quillorvane";
}

CEditorFrame* CEditorApp::OpenFile(const std::string& given, CEditorFrame* reuse) {
    // Kept absolute: a project's base folder is compared with the folder it is saved into.
    wxFileName name(wxString::FromUTF8(given));
    name.MakeAbsolute();
    const std::string path = name.GetFullPath().utf8_string();
    std::string error;
    std::unique_ptr<CEditDocument> document = OpenDocument(path, &error);
    if (!document) {
        EditorTrace("open failed: " + error);
        wxMessageBox(wxString::Format(U8(Tr("%s could not be opened:\n%s")),
                                      wxString::FromUTF8(path), wxString::FromUTF8(error)),
                     GetAppDisplayName(), wxOK | wxICON_WARNING, reuse);
        return nullptr;
    }
    EditorTrace("opened " + path);
    // The document is already loaded here, so a failed open leaves the reused window as it was; a
    // window that has been touched keeps its document and a new one opens.
    if (reuse && reuse->IsUntouched()) {
        reuse->SetDocument(std::move(document));
        return reuse;
    }
    return NewWindow(std::move(document));
}

CEditorFrame* CEditorApp::NewWindow(std::unique_ptr<CEditDocument> document) {
    auto* frame = new CEditorFrame(*this, std::move(document));
    m_frames.push_back(frame);
    frame->Show();
    return frame;
}

void CEditorApp::FrameGone(CEditorFrame* frame) {
    // Drops only the pointer and deletes nothing; a frame that is not listed is ignored.
    std::erase(m_frames, frame);
}
