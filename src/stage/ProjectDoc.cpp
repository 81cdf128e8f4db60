/*
 * Loads and saves a list of named entries with a lives count and two texts, through an archive
 * whose direction picks Load or Store. Opening fills a scratch document and takes over its fields
 * once loading has succeeded; saving builds the whole file in memory before the one on disk is
 * replaced. SetLocation keeps the path and its folder in step, and a save compares that folder
 * with the target's. Load and Store have to keep the same field order.
 */
#include "stage/ProjectDoc.h"

#include "base/Paths.h"
#include "base/Stream.h"
#include "stage/Messages.h"
#include "stage/Profile.h"

namespace {
constexpr char kMagic[] = "QUILPRJ";
}

// Folds A to Z by hand, so the locale plays no part; other bytes have to match exactly.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

void CQuilPrjDoc::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        Store(ar);
    else
        Load(ar);
}

void CQuilPrjDoc::Load(CArchive& ar) {
    uint16_t version = ReadDocumentHeader(ar, kMagic, kVersion);
    uint16_t count = ar.ReadU16();
    // Entries are appended as they arrive rather than all made up front, so a short file
    // that claims many entries fails at its end without first building them all.
    std::vector<ProjectEntry> entries;
    for (unsigned i = 0; i < count; ++i) {
        ProjectEntry e;
        e.name = ar.ReadString();
        // Read as a signed byte: 0xFF becomes -1, and the cast in Store turns -1 back into 0xFF.
        e.flag = static_cast<int8_t>(ar.ReadU8());
        entries.push_back(std::move(e));
    }
    m_entries = std::move(entries);
    // Below version 2 the entries end the data. The fields then keep their values, which in
    // OnOpenDocument's scratch document are 2 lives and empty texts.
    if (version >= 2) {
        m_nLives = ar.ReadU16();
        m_strEndingText = ar.ReadString();
        m_strSpareText = ar.ReadString();
    }
}

void CQuilPrjDoc::Store(CArchive& ar) const {
    // The literal's terminating zero is left out, so 7 bytes are written.
    ar.Write(kMagic, sizeof kMagic - 1);
    ar.WriteU16(kVersion);
    ar.WriteU16(static_cast<uint16_t>(m_entries.size()));
    for (const ProjectEntry& e : m_entries) {
        ar.WriteString(e.name);
        ar.WriteU8(static_cast<uint8_t>(e.flag));
    }
    ar.WriteU16(static_cast<uint16_t>(m_nLives));
    ar.WriteString(m_strEndingText);
    ar.WriteString(m_strSpareText);
}

void CQuilPrjDoc::SetLocation(const std::string& path) {
    m_strPathName = path;
    m_strBaseDir = GetDirectoryPart(path);
}

void CQuilPrjDoc::DeleteContents() {
    m_entries.clear();
    m_strEndingText.clear();
    m_strSpareText.clear();
    m_nLives = 2;
}

bool CQuilPrjDoc::OnNewDocument(const ChooseFile& chooseFile) {
    // The old contents go before the file is chosen, so a cancel returns false with an empty
    // document that has no location.
    DeleteContents();
    m_strPathName.clear();
    m_strBaseDir.clear();
    SetModifiedFlag(false);
    std::optional<std::string> path = chooseFile ? chooseFile() : std::nullopt;
    if (!path) return false;
    SetLocation(*path);
    OnSaveDocument(*path);
    return true;
}

bool CQuilPrjDoc::OnOpenDocument(const std::string& path) {
    // Loaded into a scratch document first, so a failed load leaves this one as it was.
    CQuilPrjDoc loaded;
    try {
        CFile file(path, CFile::modeRead);
        CArchive ar(file, CArchive::load, 4096);
        loaded.Serialize(ar);
    } catch (const CException& e) {
        ShowStageMessage(kReadErrorMessage + ClipErrorText(e.GetErrorMessage()),
                         MessageIcon::Error);
        return false;
    }
    m_entries = std::move(loaded.m_entries);
    m_strEndingText = std::move(loaded.m_strEndingText);
    m_strSpareText = std::move(loaded.m_strSpareText);
    m_nLives = loaded.m_nLives;
    SetModifiedFlag(false);
    SetLocation(path);
    return true;
}

bool CQuilPrjDoc::OnSaveDocument(const std::string& path, const AskYesNo& askYesNo) {
    // An empty base folder gives nothing to compare with, so no question is asked. A "no" returns
    // before the location changes.
    if (!m_strBaseDir.empty() && !EqualNoCase(m_strBaseDir, GetDirectoryPart(path))) {
        if (askYesNo && !askYesNo(kMoveFolderQuestion)) return false;
    }
    SetLocation(path);
    std::vector<uint8_t> bytes = StoreProjectDocument(*this);
    std::string error;
    if (!ReplaceFileAtomically(path, bytes.data(), bytes.size(), &error)) {
        ShowStageMessage(kWriteErrorMessage + ClipErrorText(error), MessageIcon::Error);
        return false;
    }
    SetModifiedFlag(false);
    return true;
}

std::vector<uint8_t> StoreProjectDocument(const CQuilPrjDoc& doc) {
    CMemFile mem;
    {
        CArchive ar(mem, CArchive::store);
        doc.Store(ar);
        // Moves the buffered bytes into mem; the scope then ends the archive before Detach takes
        // them.
        ar.Flush();
    }
    return mem.Detach();
}
