// Reads the [Controls] group from arbitrary "Key=value" lines. Whatever comes out must be
// bindings the game can use (each key and pad input bindable, on one button only, at most twelve
// a button) and must come back the same through the settings form.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "input/InputBindings.h"
#include "input/InputTrace.h"
#include "input/Joystick.h"
#include "input/KeyNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetInputTraceSink([](const std::string&) {});
    std::map<std::string, std::string> values;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end < text.size() ? end + 1 : end);
        const size_t eq = line.find('=');
        if (eq != std::string_view::npos)
            values[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
    }
    const CInputBindings b = CInputBindings::FromSettings(values);
    for (GameButton button : kGameButtons) {
        if (b.GetKeys(button).size() > CInputBindings::kMaxPerButton) std::abort();
        if (b.GetPadInputs(button).size() > CInputBindings::kMaxPerButton) std::abort();
        for (uint8_t key : b.GetKeys(button))
            if (!IsBindableKey(key) || b.FindKey(key) != button) std::abort();
        for (uint8_t input : b.GetPadInputs(button))
            if (PadInputName(input).empty() || b.FindPadInput(input) != button) std::abort();
    }
    std::map<std::string, std::string> back;
    for (const auto& [key, value] : b.ToSettings()) back[key] = value;
    if (!(CInputBindings::FromSettings(back) == b)) std::abort();
    return 0;
}
