#include "stage/Messages.h"

#include "base/Text.h"

std::string ClipErrorText(const std::string& text) {
    size_t i = 0;
    for (int chars = 0; chars < 511 && i < text.size(); ++chars) NextCodePoint(text, i);
    return text.substr(0, i);
}
