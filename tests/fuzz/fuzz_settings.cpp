// Reads a settings file from arbitrary bytes. What the reader keeps must read again whole, as
// it is: a file repaired once is never found damaged again, and nothing more of it goes.
#include <wx/init.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/WxSettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static wxInitializer init;
    const ReadableSettings first =
        ReadableSettingsText(std::string(reinterpret_cast<const char*>(data), size));
    const ReadableSettings again = ReadableSettingsText(first.text);
    if (again.damaged || again.text != first.text) std::abort();
    return 0;
}
