/*
 * Installs one wxTranslations for the whole process and looks the game's texts up in it. The
 * constructor registers folders, sets the language and then loads catalogs; Translate asks
 * whichever wxTranslations is current at the time of the call.
 */
#include "app/WxTranslator.h"

#include <wx/translation.h>

#include "base/Paths.h"

CWxTranslator::CWxTranslator(UiLanguage language) : m_language(language) {
    const std::string program = GetModuleDirectory();
    // The prefixes must be registered before the catalogs are added below, since adding one is
    // what searches the folders.
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(wxString::FromUTF8(program + "locale"));
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(
        wxString::FromUTF8(program + "../share/locale"));

    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->SetLanguage(language == UiLanguage::Japanese ? wxLANGUAGE_JAPANESE
                                                               : wxLANGUAGE_ENGLISH_US);
    m_bToolkitCatalog = translations->AddStdCatalog();
    // The texts are written in English: an English run needs no catalog of ours.
    m_bProgramCatalog = translations->AddCatalog(kCatalogDomain, wxLANGUAGE_ENGLISH_US);
}

std::string CWxTranslator::Translate(const char* msgid) const {
    const wxTranslations* translations = wxTranslations::Get();
    if (!translations) return msgid;
    const wxString* text =
        translations->GetTranslatedString(wxString::FromUTF8(msgid), kCatalogDomain);
    // A text the catalog lacks comes back as its msgid, so the player sees English rather than
    // nothing.
    return text ? text->utf8_string() : std::string(msgid);
}
