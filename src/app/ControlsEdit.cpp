/*
 * Decides what a press does by asking who owns the input, trying to add it, and turning both
 * answers into a CaptureResult. The two searches at the end tell the dialog whether the edit is
 * complete.
 */
#include "app/ControlsEdit.h"

#include "input/Joystick.h"
#include "input/KeyNames.h"

namespace {

// A refused add counts as Full whoever the owner is. If Fire had the key and Left gets it, the
// result is Moved with from set to Fire.
CaptureResult Capture(std::optional<GameButton> owner, GameButton button, bool added) {
    if (!added) return {CaptureResult::Full, std::nullopt};
    if (!owner) return {CaptureResult::Added, std::nullopt};
    if (*owner == button) return {CaptureResult::AlreadyThere, std::nullopt};
    return {CaptureResult::Moved, owner};
}

}  // namespace

CaptureResult CaptureKey(CInputBindings& bindings, GameButton button, int scanCode, bool altHeld) {
    if (KeyName(scanCode).empty()) return {CaptureResult::NoSuchKey, std::nullopt};
    if (!IsBindableKey(scanCode)) return {CaptureResult::OwnedByWindow, std::nullopt};
    // Alt with a letter opens a menu, and Alt with Enter or F4 are the window's.
    if (altHeld) return {CaptureResult::WithAlt, std::nullopt};
    // The owner is looked up before AddKey, as afterwards the former one could no longer be told.
    const std::optional<GameButton> owner = bindings.FindKey(scanCode);
    return Capture(owner, button, bindings.AddKey(button, scanCode));
}

CaptureResult CapturePadInput(CInputBindings& bindings, GameButton button, int input) {
    // Pad inputs have no counterpart to the window's keys or to Alt, so only the name is checked.
    if (PadInputName(input).empty()) return {CaptureResult::NoSuchKey, std::nullopt};
    const std::optional<GameButton> owner = bindings.FindPadInput(input);
    return Capture(owner, button, bindings.AddPadInput(button, input));
}

std::optional<GameButton> FindButtonWithoutKeys(const CInputBindings& bindings) {
    for (GameButton b : kGameButtons)
        if (bindings.GetKeys(b).empty()) return b;
    return std::nullopt;
}

std::optional<GameButton> FindButtonWithoutPadInputs(const CInputBindings& bindings) {
    for (GameButton b : kGameButtons)
        if (bindings.GetPadInputs(b).empty()) return b;
    return std::nullopt;
}
