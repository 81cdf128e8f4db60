// Which links the manual's own viewer follows itself, and which it hands to the desktop.

#include <gtest/gtest.h>

#include "app/Dialogs.h"

namespace {

TEST(ManualLinkTest, PagesPlacesAndFilesStayInTheViewer) {
    struct Case {
        const char* href;
        bool inViewer;
    } cases[] = {
        {"en.html", true},
        {"#rules", true},
        {"en.html#files", true},
        {"img/screen.png", true},
        {"file:///usr/share/quillorvane/manual/index.html", true},
        {"FILE:///x.html", true},
        {"sub/page:2.html", true},  // a colon after a slash is part of the path
        {":odd", true},
        {"", true},
        {"https://example.net/", false},
        {"HTTP://example.net/", false},
        {"mailto:someone@example.net", false},
        {"svn+ssh://host/repo", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsManualLink(c.href), c.inViewer) << c.href;
}

TEST(ManualLinkTest, EveryElementWithAnIdGetsANamedAnchor) {
    struct Case {
        const char* page;
        const char* read;
    } cases[] = {
        {R"(<h2 id="keys">Keys</h2>)", R"(<a name="keys"></a><h2 id="keys">Keys</h2>)"},
        {R"(<section class="a"
id="files"><p id="x">)",
         R"(<a name="files"></a><section class="a" id="files"><a name="x"></a><p id="x">)"},
        // Only the tag's first id, and not an attribute that merely ends in "id".
        {R"(<p id="a" id="b"><p data-id="c">)",
         R"(<a name="a"></a><p id="a" id="b"><p data-id="c">)"},
        // Not past the end of the tag, nor an id that is never closed.
        {R"(<p>x id="no"</p><p id="open)", R"(<p>x id="no"</p><p id="open)"},
        {R"(<!-- id="no" --><2 id="no">)", R"(<!-- id="no" --><2 id="no">)"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(WithNamedAnchors(c.page), c.read) << c.page;
}

}  // namespace
