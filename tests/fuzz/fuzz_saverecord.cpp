// Reads arbitrary bytes as a save file: finds the record of a set in it and deciphers it.
// Setting a value must leave it readable, and deciphering then enciphering gives the text
// back (in upper case).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "stage/Profile.h"
#include "stage/SaveData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CProfileText profile(text);
    uint8_t record[12];
    if (auto value = profile.GetString("SaveData", "2A000000")) {
        if (value->size() == 24) savecipher::Decipher(*value, record, sizeof record);
    }

    if (savecipher::Decipher(text, record, sizeof record) && text.size() == 24) {
        std::string upper = text;
        for (char& c : upper)
            if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
        if (savecipher::Encipher(record, sizeof record) != upper) std::abort();
    }

    profile.SetString("SaveData", "2A000000", "6091BAD7415091F0EED3C8F6");
    if (profile.GetString("SaveData", "2A000000") != "6091BAD7415091F0EED3C8F6") std::abort();
    return 0;
}
