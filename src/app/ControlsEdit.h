#pragma once
// The rules of the controls dialog, free of the window toolkit: what a key or pad input
// pressed for a button does to the bindings being edited, and whether the edit may be kept.

#include <optional>

#include "input/InputBindings.h"

// What pressing a key (or a pad input) for a button did.
struct CaptureResult {
    enum Outcome {
        Added,          // the button has it now
        AlreadyThere,   // the button had it already
        Moved,          // taken from another button (from)
        OwnedByWindow,  // a key the window and its menus answer to
        WithAlt,        // pressed with Alt held: the menus' mnemonics
        NoSuchKey,      // no key of the table
        Full,           // the button has kMaxPerButton already
    } outcome = Added;
    std::optional<GameButton> from;

    bool Taken() const { return outcome == Added || outcome == AlreadyThere || outcome == Moved; }
};

// Gives the key with scanCode to button unless it cannot be bound; altHeld says Alt was down.
CaptureResult CaptureKey(CInputBindings& bindings, GameButton button, int scanCode, bool altHeld);
// The same for a controller input (a PadInput value).
CaptureResult CapturePadInput(CInputBindings& bindings, GameButton button, int input);

// The first button left with no key, or with no pad input. Such a list is written empty and
// reads as the button's default at the next start, so the dialog does not keep an edit that
// has one.
std::optional<GameButton> FindButtonWithoutKeys(const CInputBindings& bindings);
std::optional<GameButton> FindButtonWithoutPadInputs(const CInputBindings& bindings);
