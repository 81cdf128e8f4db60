/*
 * Translates between scan codes and key names and decides which keys a game button may take. One
 * table serves both directions: KeyName uses a 256-entry index built from it on first use, while
 * ScanCodeFromKeyName walks the table itself and then the list of alternative names. IsBindableKey
 * relies on KeyName, so a key without an entry in the main table cannot be bound.
 */
#include "input/KeyNames.h"
#include "base/Text.h"

#include <array>
#include <cctype>

namespace {

// The names are string literals, so the views KeyName returns stay valid for the whole run.
struct NamedKey {
    unsigned char scanCode;
    const char* name;
};

// Every key of a 105-key PC keyboard, by the codes the key table uses.
constexpr NamedKey kNamedKeys[] = {
    {0x01, "Escape"},      {0x02, "1"},           {0x03, "2"},
    {0x04, "3"},           {0x05, "4"},           {0x06, "5"},
    {0x07, "6"},           {0x08, "7"},           {0x09, "8"},
    {0x0A, "9"},           {0x0B, "0"},           {0x0C, "minus"},
    {0x0D, "equal"},       {0x0E, "BackSpace"},   {0x0F, "Tab"},
    {0x10, "q"},           {0x11, "w"},           {0x12, "e"},
    {0x13, "r"},           {0x14, "t"},           {0x15, "y"},
    {0x16, "u"},           {0x17, "i"},           {0x18, "o"},
    {0x19, "p"},           {0x1A, "bracketleft"}, {0x1B, "bracketright"},
    {0x1C, "Return"},      {0x1D, "Control_L"},   {0x1E, "a"},
    {0x1F, "s"},           {0x20, "d"},           {0x21, "f"},
    {0x22, "g"},           {0x23, "h"},           {0x24, "j"},
    {0x25, "k"},           {0x26, "l"},           {0x27, "semicolon"},
    {0x28, "apostrophe"},  {0x29, "grave"},       {0x2A, "Shift_L"},
    {0x2B, "backslash"},   {0x2C, "z"},           {0x2D, "x"},
    {0x2E, "c"},           {0x2F, "v"},           {0x30, "b"},
    {0x31, "n"},           {0x32, "m"},           {0x33, "comma"},
    {0x34, "period"},      {0x35, "slash"},       {0x36, "Shift_R"},
    {0x37, "KP_Multiply"}, {0x38, "Alt_L"},       {0x39, "space"},
    {0x3A, "Caps_Lock"},   {0x3B, "F1"},          {0x3C, "F2"},
    {0x3D, "F3"},          {0x3E, "F4"},          {0x3F, "F5"},
    {0x40, "F6"},          {0x41, "F7"},          {0x42, "F8"},
    {0x43, "F9"},          {0x44, "F10"},         {0x45, "Num_Lock"},
    {0x46, "Scroll_Lock"}, {0x47, "KP_Home"},     {0x48, "KP_Up"},
    {0x49, "KP_Prior"},    {0x4A, "KP_Subtract"}, {0x4B, "KP_Left"},
    {0x4C, "KP_Begin"},    {0x4D, "KP_Right"},    {0x4E, "KP_Add"},
    {0x4F, "KP_End"},      {0x50, "KP_Down"},     {0x51, "KP_Next"},
    {0x52, "KP_Insert"},   {0x53, "KP_Delete"},   {0x56, "less"},
    {0x57, "F11"},         {0x58, "F12"},         {0x9C, "KP_Enter"},
    {0x9D, "Control_R"},   {0xB5, "KP_Divide"},   {0xB7, "Print"},
    {0xB8, "Alt_R"},       {0xC5, "Pause"},       {0xC7, "Home"},
    {0xC8, "Up"},          {0xC9, "Prior"},       {0xCB, "Left"},
    {0xCD, "Right"},       {0xCF, "End"},         {0xD0, "Down"},
    {0xD1, "Next"},        {0xD2, "Insert"},      {0xD3, "Delete"},
    {0xDB, "Super_L"},     {0xDC, "Super_R"},     {0xDD, "Menu"},
};

// X gives the page keys two names each; the table writes the first.
constexpr NamedKey kOtherNames[] = {
    {0xC9, "Page_Up"},
    {0xD1, "Page_Down"},
    {0x49, "KP_Page_Up"},
    {0x51, "KP_Page_Down"},
};

// F1 the manual, F4 full screen, F5 open, F9 the spare accelerator, F10 the menu bar (the
// toolkit's own), and Alt, which types every menu mnemonic and Alt+F4 and Alt+Enter.
constexpr unsigned char kWindowKeys[] = {0x3B, 0x3E, 0x3F, 0x43, 0x44, 0x38, 0xB8};

// Only kNamedKeys goes into the index. Adding kOtherNames would overwrite entries: 0xC9 would come
// back as "Page_Up" instead of "Prior".
const std::array<const char*, 256>& NameTable() {
    static const std::array<const char*, 256> table = [] {
        // The braces set every slot to null, which is how KeyName recognises a code without a key,
        // such as 0x54.
        std::array<const char*, 256> t{};
        for (const NamedKey& k : kNamedKeys) t[k.scanCode] = k.name;
        return t;
    }();
    return table;
}

}  // namespace

std::string_view KeyName(int scanCode) {
    // Must come before the lookup, since the index has exactly 256 slots and callers may pass any
    // int.
    if (scanCode < 0 || scanCode > 255) return {};
    const char* name = NameTable()[scanCode];
    return name ? std::string_view(name) : std::string_view();
}

// "page_up" is not in the main table, so the second loop finds it and returns 0xC9; KeyName then
// gives "Prior" for that code, so a name does not always survive the round trip.
int ScanCodeFromKeyName(std::string_view name) {
    for (const NamedKey& k : kNamedKeys)
        if (EqualsIgnoringAsciiCase(name, k.name)) return k.scanCode;
    for (const NamedKey& k : kOtherNames)
        if (EqualsIgnoringAsciiCase(name, k.name)) return k.scanCode;
    // Zero cannot be mistaken for a key, as the lowest code in the tables is 0x01.
    return 0;
}

// The 0 that ScanCodeFromKeyName returns for an unknown name has no name itself, so it is refused
// here without a separate check, as are codes outside 0..255.
bool IsBindableKey(int scanCode) {
    if (KeyName(scanCode).empty()) return false;
    for (unsigned char k : kWindowKeys)
        if (k == scanCode) return false;
    return true;
}
