/*
 * Checks which interface language is chosen from a set of environment variables, and the short
 * code of each language. Each table row is served through a lookup function in place of the
 * process environment, so the locale of the machine running the tests does not affect the result.
 */
#include "app/UiLanguage.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

TEST(UiLanguageTest, TheDesktopsVariablesNameTheLanguage) {
    using Env = std::map<std::string, std::string>;
    const auto J = UiLanguage::Japanese, E = UiLanguage::English;
    // A LANGUAGE that names only unsupported languages still decides: "fr" gives English despite a
    // Japanese LANG, while "" and "::" name nothing and leave the choice to LANG.
    const struct {
        Env env;
        UiLanguage expected;
    } cases[] = {
        {{}, E},
        {{{"LANG", "ja_JP.UTF-8"}}, J},
        {{{"LANG", "ja_JP.eucJP@x"}}, J},
        {{{"LANG", "ja"}}, J},
        {{{"LANG", "C.UTF-8"}}, E},
        {{{"LANG", "fr_FR.UTF-8"}}, E},
        // The first one set decides, in the order of their weight.
        {{{"LC_ALL", "C"}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, E},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "C.UTF-8"}}, J},
        {{{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, E},
        // LANGUAGE before all: its first entry this program has.
        {{{"LANGUAGE", "ja:en"}, {"LANG", "C.UTF-8"}}, J},
        {{{"LANGUAGE", "fr:de:ja_JP"}, {"LANG", "C.UTF-8"}}, J},
        {{{"LANGUAGE", "en_US:ja"}, {"LC_ALL", "ja_JP.UTF-8"}}, E},
        {{{"LANGUAGE", "fr"}, {"LANG", "ja_JP.UTF-8"}}, E},
        {{{"LANGUAGE", ""}, {"LANG", "ja_JP.UTF-8"}}, J},
        {{{"LANGUAGE", "::"}, {"LANG", "ja_JP.UTF-8"}}, J},
    };
    for (const auto& c : cases) {
        const Env& env = c.env;
        // An absent variable gives null and one set to nothing gives "", so rows can test both.
        // The pointer stays valid because env outlives the call.
        const UiLanguage got = UiLanguageFromEnvironment([&env](const char* name) {
            const auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        });
        // Names the failing row by its variables, in the map's alphabetical order rather than by
        // weight.
        std::string shown;
        for (const auto& [k, v] : env) shown += k + "=" + v + " ";
        EXPECT_EQ(got, c.expected) << shown;
    }
    EXPECT_STREQ(UiLanguageCode(J), "ja");
    EXPECT_STREQ(UiLanguageCode(E), "en");
}

}  // namespace
