/*
 * Turns English source texts into the language in use: a process-wide pointer selects the
 * translator, and while it is null the Japanese catalog compiled into the program answers.
 */
#include "base/Translate.h"

#include "base/MoCatalog.h"

// The Japanese catalog as msgfmt built it from po/ja.po (generated at build time).
extern const unsigned char kQvJapaneseCatalog[];
extern const size_t kQvJapaneseCatalogSize;

namespace {

class CCatalogTranslator : public ITranslator {
public:
    CCatalogTranslator(const void* bytes, size_t size) : m_catalog(bytes, size) {}
    std::string Translate(const char* msgid) const override {
        // A view into the catalog's data, so it is copied into a string before it is returned.
        const std::optional<std::string_view> text = m_catalog.Find(msgid);
        // An entry left empty is one not translated yet.
        if (!text || text->empty()) return msgid;
        return std::string(*text);
    }

private:
    CMoCatalog m_catalog;
};

class CSourceTextTranslator : public ITranslator {
public:
    std::string Translate(const char* msgid) const override { return msgid; }
};

// Not owned: only the pointer is stored, so the translator must outlive its time in use.
const ITranslator* g_translator = nullptr;

}  // namespace

const ITranslator& JapaneseTranslator() {
    // Built on the first call and shared by later ones.
    static const CCatalogTranslator japanese(kQvJapaneseCatalog, kQvJapaneseCatalogSize);
    return japanese;
}

const ITranslator& SourceTextTranslator() {
    static const CSourceTextTranslator source;
    return source;
}

const ITranslator& Translator() {
    return g_translator ? *g_translator : JapaneseTranslator();
}

void SetTranslator(const ITranslator* translator) {
    g_translator = translator;
}
