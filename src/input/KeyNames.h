#pragma once
// Names for the keys of a PC keyboard, as the settings file and the controls dialog write them.
// A name is the X keysym the key carries on a US layout with NumLock off ("space", "Return",
// "KP_Begin" for numeric pad 5, "KP_Up" for numeric pad 8, "Control_L", "x"); what it names is
// the key's place on the keyboard, its scan code in the key table, so a binding keeps working
// when the layout changes or NumLock is switched on.

#include <string_view>

// The name of the key with this scan code, or "" when no PC key has the code.
std::string_view KeyName(int scanCode);

// The scan code of a key name, or 0 when no key carries it. Case is ignored ("X" is the x key,
// "RETURN" is Return), and X's other names for the page keys ("Page_Up", "KP_Page_Down") are
// taken as well.
int ScanCodeFromKeyName(std::string_view name);

// Whether the key may be given to a game button: it has a name, and it is not one the window and
// its menus answer to (F1, F4, F5, F9, F10 and both Alt keys, with which every menu accelerator
// is typed).
bool IsBindableKey(int scanCode);
