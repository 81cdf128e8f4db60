#pragma once
// Every text the program shows a person goes through here. A text is written in English in
// the source, as Tr("..."), and looked up in the catalog of the language chosen at start;
// "Tr" is the keyword xgettext extracts the catalogs' entries by (po/, see po/README.md).
//
// Tr only holds the English text; the lookup happens when the text is used, so a Tr may be
// a constant made before any language is chosen:
//     inline constexpr Tr kSomeText = Tr("Some text");
//     Host().MessageBox(kSomeText, ...);            // converts to the translated std::string
//     FormatString(Tr("%s was not found"), path);   // a translated format
//
// The translator is process-wide. Without one set (the tests, the tools, headless runs) the
// texts come out in Japanese, from the Japanese catalog built into the program; the window
// program installs one over the toolkit's catalogs for the language it chose.

#include <string>
#include <string_view>

#include "base/Format.h"

class ITranslator {
public:
    virtual ~ITranslator() = default;
    // The text for msgid (UTF-8, as written in the source); msgid itself when the catalog has
    // no translation for it.
    virtual std::string Translate(const char* msgid) const = 0;
};

// The translator in use; SetTranslator(nullptr) restores the built-in Japanese one.
const ITranslator& Translator();
void SetTranslator(const ITranslator* translator);

// The built-in translators: the Japanese catalog compiled into the program, and the English
// source texts as they are.
const ITranslator& JapaneseTranslator();
const ITranslator& SourceTextTranslator();

class Tr {
public:
    constexpr explicit Tr(const char* msgid) : m_id(msgid) {}
    // The English text as written in the source (the catalogs' key).
    constexpr const char* Id() const { return m_id; }
    // The text in the chosen language.
    std::string Str() const { return Translator().Translate(m_id); }
    operator std::string() const { return Str(); }

private:
    const char* m_id;
};

inline bool operator==(const std::string& a, const Tr& b) {
    return a == b.Str();
}
inline std::string operator+(const Tr& a, const std::string& b) {
    return a.Str() + b;
}
inline std::string operator+(const std::string& a, const Tr& b) {
    return a + b.Str();
}

// printf-style formatting with a translated format. The catalogs are checked against the
// source's conversions when they are built, and the formatter takes every argument by its own
// type whatever the format says, so a translation can garble a text but never misread memory.
template <class... Args>
std::string FormatString(const Tr& format, const Args&... args) {
    return FormatArgs(format.Str(), std::vector<FormatArg>{FormatArg::From(args)...});
}
