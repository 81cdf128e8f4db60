// Loads arbitrary bytes as a project document; what loads must store and load again to the
// same bytes (unless a text holds bytes that are not Shift_JIS text, which need not come back
// as they were), and in any case to the same entries, flags and lives.
#include <cstdint>
#include <cstdlib>

#include "base/Text.h"
#include "headless/RecordingHost.h"
#include "stage/ProjectDoc.h"

namespace {
bool Stable(const std::string& text) {
    std::string bytes = Utf8ToCp932(text);
    return Utf8ToCp932(Cp932ToUtf8(bytes)) == bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Documents of unknown versions are refused by the thousand: their messages go nowhere.
    static CRecordingHost host;
    host.keep = false;
    CQuilPrjDoc doc;
    try {
        CMemFile file(data, size);
        CArchive ar(file, CArchive::load);
        doc.Serialize(ar);
    } catch (const CException&) {
        return 0;
    }
    std::vector<uint8_t> stored = StoreProjectDocument(doc);
    CQuilPrjDoc back;
    CMemFile again(stored.data(), stored.size());
    CArchive ar(again, CArchive::load);
    back.Serialize(ar);
    bool stable = Stable(doc.m_strEndingText) && Stable(doc.m_strSpareText);
    for (const ProjectEntry& e : doc.m_entries) stable = stable && Stable(e.name);
    if (stable && StoreProjectDocument(back) != stored) std::abort();
    if (back.m_entries.size() != doc.m_entries.size() || back.m_nLives != doc.m_nLives)
        std::abort();
    for (size_t i = 0; i < doc.m_entries.size(); ++i)
        if (back.m_entries[i].flag != doc.m_entries[i].flag) std::abort();
    return 0;
}
