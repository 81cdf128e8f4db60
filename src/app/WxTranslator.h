#pragma once
// The game's texts through the toolkit's translations: one wxTranslations for the chosen
// language, holding the program's catalog ("quillorvane") and the toolkit's own ("wxstd"), so
// that the toolkit's boxes speak the same language as ours.

#include <string>

#include "app/UiLanguage.h"
#include "base/Translate.h"

// The program's catalog domain: <prefix>/LANG/LC_MESSAGES/quillorvane.mo.
inline constexpr const char* kCatalogDomain = "quillorvane";

class CWxTranslator : public ITranslator {
public:
    // Installs the toolkit's translations for language (the toolkit owns them from then on).
    // The catalogs are looked up beside the program (locale/, as the build tree has them),
    // under the installed ../share/locale, and where the toolkit looks itself.
    explicit CWxTranslator(UiLanguage language);

    std::string Translate(const char* msgid) const override;

    UiLanguage GetLanguage() const { return m_language; }
    // Whether the program's catalog for the language was found (English needs none).
    bool HasProgramCatalog() const { return m_bProgramCatalog; }
    bool HasToolkitCatalog() const { return m_bToolkitCatalog; }

private:
    UiLanguage m_language;
    bool m_bProgramCatalog = false;
    bool m_bToolkitCatalog = false;
};
