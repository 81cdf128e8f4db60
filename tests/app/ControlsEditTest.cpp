// What a key or pad input pressed in the controls dialog does to the bindings it edits, and
// when the edit may be kept.

#include <gtest/gtest.h>

#include <string>

#include "app/ControlsEdit.h"
#include "input/Joystick.h"
#include "input/KeyNames.h"

namespace {

// Every row starts from freshly constructed bindings, so no row depends on an earlier one. The key
// name becomes a scan code, CaptureKey edits the bindings in place, and the outcome, the former
// owner and the resulting bindings are all checked.
TEST(ControlsEdit, APressedKeyIsTakenMovedOrRefused) {
    using R = CaptureResult;
    struct Case {
        const char* key;
        bool alt;
        GameButton to;
        R::Outcome outcome;
        // The button that lost the key, set only for a move: Escape given to Left reports Cancel.
        std::optional<GameButton> from;
    } cases[] = {
        {"x", false, GameButton::Fire, R::Added, std::nullopt},
        {"space", false, GameButton::Fire, R::AlreadyThere, std::nullopt},
        {"Escape", false, GameButton::Left, R::Moved, GameButton::Cancel},
        // The window's keys, alone or with Alt, and Alt with any key: the menus'.
        {"F4", false, GameButton::Fire, R::OwnedByWindow, std::nullopt},
        {"F4", true, GameButton::Fire, R::OwnedByWindow, std::nullopt},
        {"Alt_L", false, GameButton::Fire, R::OwnedByWindow, std::nullopt},
        {"x", true, GameButton::Fire, R::WithAlt, std::nullopt},
        {"Return", true, GameButton::Fire, R::WithAlt, std::nullopt},
        {"", false, GameButton::Fire, R::NoSuchKey, std::nullopt},
    };
    for (const Case& c : cases) {
        CInputBindings bindings;
        const CInputBindings before = bindings;
        const int code = ScanCodeFromKeyName(c.key);
        const CaptureResult r = CaptureKey(bindings, c.to, code, c.alt);
        SCOPED_TRACE(std::string(c.key) + (c.alt ? " with Alt" : ""));
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.from, c.from);
        // A refusal must leave the whole object equal to the copy, not just the tried key.
        if (r.Taken())
            EXPECT_EQ(bindings.FindKey(code), c.to);
        else
            EXPECT_EQ(bindings, before);
    }
}

TEST(ControlsEdit, AFullButtonTakesNoMoreAndEmptyListsAreFound) {
    CInputBindings bindings;
    // No value means no button is empty, so the default bindings must give every button a key and
    // a pad input.
    EXPECT_EQ(FindButtonWithoutKeys(bindings), std::nullopt);
    EXPECT_EQ(FindButtonWithoutPadInputs(bindings), std::nullopt);
    // Each key must come back as Added, so this relies on a, b and d being unbound by default and
    // on fire having exactly three free places.
    for (const char* key : {"a", "b", "d"})
        EXPECT_EQ(CaptureKey(bindings, GameButton::Fire, ScanCodeFromKeyName(key), false).outcome,
                  CaptureResult::Added);
    EXPECT_EQ(bindings.GetKeys(GameButton::Fire).size(), CInputBindings::kMaxPerButton);
    const CInputBindings full = bindings;
    // By default z belongs to Left, so the limit has to be checked before the key is taken from
    // its owner; otherwise Left would lose z although fire refused it.
    EXPECT_EQ(CaptureKey(bindings, GameButton::Fire, ScanCodeFromKeyName("z"), false).outcome,
              CaptureResult::Full);
    EXPECT_EQ(bindings, full);

    // Taking the only pad input of fire leaves fire without one.
    const CaptureResult moved = CapturePadInput(bindings, GameButton::Cancel, kPadA);
    EXPECT_EQ(moved.outcome, CaptureResult::Moved);
    EXPECT_EQ(moved.from, GameButton::Fire);
    EXPECT_EQ(FindButtonWithoutPadInputs(bindings), GameButton::Fire);
    // Fire has just lost its only pad input, so the refusal cannot come from a full list.
    EXPECT_EQ(CapturePadInput(bindings, GameButton::Fire, kPadInputCount).outcome,
              CaptureResult::NoSuchKey);
    // Left's keys taken one by one.
    for (const char* key : {"Left", "KP_Left"})
        bindings.RemoveKey(GameButton::Left, ScanCodeFromKeyName(key));
    // Left still holds z here, so it is not yet empty; giving z to Right takes its last key.
    EXPECT_EQ(FindButtonWithoutKeys(bindings), std::nullopt);
    CaptureKey(bindings, GameButton::Right, ScanCodeFromKeyName("z"), false);
    EXPECT_EQ(FindButtonWithoutKeys(bindings), GameButton::Left);
}

}  // namespace
