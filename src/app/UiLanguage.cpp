/*
 * Turns locale names from the environment into the interface language. The parameterless overload
 * hands std::getenv to the one that takes a reader, which goes through the variables by precedence
 * and passes each name to UiLanguageOfName. A name that yields nullopt there ends as English,
 * unless a later LANGUAGE entry is recognised. No state is kept between calls.
 */
#include "app/UiLanguage.h"

#include <cstdlib>
#include <string>

std::optional<UiLanguage> UiLanguageOfName(std::string_view name) {
    // The language part: what comes before the territory, the code set and the modifier.
    const std::string_view language = name.substr(0, name.find_first_of("_.@"));
    std::string lower;
    // Lowers ASCII letters by hand, so the C locale has no say: "JA_JP.UTF-8" is cut to "JA" and
    // becomes "ja".
    for (char c : language) lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    if (lower == "ja") return UiLanguage::Japanese;
    if (lower == "en" || lower == "c" || lower == "posix") return UiLanguage::English;
    return std::nullopt;
}

UiLanguage UiLanguageFromEnvironment(const EnvironmentReader& getenv) {
    if (const char* list = getenv("LANGUAGE"); list && *list) {
        std::string_view rest = list;
        bool named = false;
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            const std::string_view entry = rest.substr(0, colon);
            if (!entry.empty()) {
                named = true;
                if (const std::optional<UiLanguage> language = UiLanguageOfName(entry))
                    return *language;
            }
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
        if (named) return UiLanguage::English;
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        // An empty value is passed over like an unset one, but an unrecognised one still decides:
        // LC_ALL=fr_FR with LANG=ja_JP gives English.
        if (value && *value) return UiLanguageOfName(value).value_or(UiLanguage::English);
    }
    return UiLanguage::English;
}

UiLanguage UiLanguageFromEnvironment() {
    return UiLanguageFromEnvironment([](const char* name) { return std::getenv(name); });
}

const char* UiLanguageCode(UiLanguage language) {
    return language == UiLanguage::Japanese ? "ja" : "en";
}
