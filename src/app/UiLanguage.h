#pragma once
// The language of the menus, dialogs and messages: Japanese on a Japanese desktop, English
// everywhere else. Taken from the names in the desktop's locale variables, not from whether
// the C library can switch to that locale: a machine that never generated the Japanese locale
// still has a Japanese player.

#include <functional>
#include <optional>
#include <string_view>

enum class UiLanguage { English, Japanese };

// The language the variables name. LANGUAGE (a colon-separated list of preferences) comes
// first: its first entry that names English or Japanese decides, and a list naming neither
// gives English, the texts' own language (a list without entries counts as unset). Otherwise the
// first set of LC_ALL, LC_MESSAGES and LANG decides ("ja", "ja_JP", "ja_JP.UTF-8", "ja_JP.eucJP@x"
// are Japanese; "C", "POSIX" and anything else English).
using EnvironmentReader = std::function<const char*(const char* name)>;
UiLanguage UiLanguageFromEnvironment(const EnvironmentReader& getenv);
UiLanguage UiLanguageFromEnvironment();

// "en" or "ja", as the trace and the catalogs' folders name them.
const char* UiLanguageCode(UiLanguage language);
// The language a locale or language name ("ja_JP.UTF-8", "en") stands for; nullopt for one
// that is neither.
std::optional<UiLanguage> UiLanguageOfName(std::string_view name);
