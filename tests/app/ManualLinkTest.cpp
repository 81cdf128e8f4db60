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

}  // namespace
