/*
 * Expands a printf-style format by walking it once and taking the next typed argument for each
 * conversion. Flags, width and precision are copied into a small format of its own; numbers then
 * go through snprintf with a length and type chosen here, while text is cut and padded by hand.
 * The argument's kind, not the conversion letter, decides which field is read, so a mismatch
 * converts the value instead of misreading memory.
 */
#include "base/Format.h"

#include <cstdio>

std::string FormatArgs(std::string_view format, const std::vector<FormatArg>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Collect "%[flags][width][.precision][length]conv" into a conversion of our own, built
        // only from the parts snprintf may safely see.
        std::string conversion = "%";
        size_t j = i + 1;
        while (j < format.size() && std::string_view("-0+ #").find(format[j]) != std::string_view::npos)
            conversion += format[j++];
        // The limit counts the '%' and the flags too, so at most seven digits of width are taken.
        while (j < format.size() && format[j] >= '0' && format[j] <= '9' && conversion.size() < 8)
            conversion += format[j++];
        if (j < format.size() && format[j] == '.') {
            conversion += format[j++];
            while (j < format.size() && format[j] >= '0' && format[j] <= '9' && conversion.size() < 12)
                conversion += format[j++];
        }
        // Length letters are dropped because integers are passed as long long with "ll" added
        // below, so "%ld" and "%d" come out alike.
        while (j < format.size() && std::string_view("hlLqjzt").find(format[j]) != std::string_view::npos)
            ++j;
        // A format that ends inside a conversion prints nothing for it.
        if (j >= format.size()) break;
        char conv = format[j];
        i = j;
        // i has already moved past the conversion, so one without an argument vanishes and the
        // text after it is still copied.
        if (next >= args.size()) continue;
        const FormatArg& a = args[next++];
        char buf[512];
        // Text given to a numeric conversion counts as 0.
        auto asInt = [&]() -> long long {
            return a.kind == FormatArg::Int ? a.i : a.kind == FormatArg::Uint ? static_cast<long long>(a.u)
                 : a.kind == FormatArg::Double ? static_cast<long long>(a.d) : 0;
        };
        switch (conv) {
            case 'd':
            case 'i':
                std::snprintf(buf, sizeof buf, (conversion + "lld").c_str(), asInt());
                out += buf;
                break;
            case 'u':
            case 'x':
            case 'X':
                // A signed argument keeps its 64-bit pattern, so -1 under %x prints sixteen f
                // digits.
                std::snprintf(buf, sizeof buf, (conversion + "ll" + conv).c_str(),
                              static_cast<unsigned long long>(a.kind == FormatArg::Uint ? a.u : asInt()));
                out += buf;
                break;
            case 'c':
                std::snprintf(buf, sizeof buf, (conversion + "c").c_str(), static_cast<int>(asInt()));
                out += buf;
                break;
            case 'f':
            case 'g':
            case 'e':
                std::snprintf(buf, sizeof buf, (conversion + conv).c_str(),
                              a.kind == FormatArg::Double ? a.d : static_cast<double>(asInt()));
                out += buf;
                break;
            case 's': {
                std::string text = a.kind == FormatArg::Text ? std::string(a.s)
                                   : a.kind == FormatArg::Double ? std::to_string(a.d)
                                   : a.kind == FormatArg::Uint   ? std::to_string(a.u)
                                                                 : std::to_string(a.i);
                // Width and precision by hand: the text may be longer than any buffer.
                std::string_view sv = text;
                size_t dot = conversion.find('.');
                if (dot != std::string::npos) {
                    // The leading "0" lets "%.s" read as precision 0, since stoul throws when it
                    // finds no digits. Precision counts bytes.
                    size_t prec = std::stoul("0" + conversion.substr(dot + 1));
                    if (sv.size() > prec) sv = sv.substr(0, prec);
                }
                bool left = conversion.find('-') != std::string::npos;
                size_t width = 0;
                // Starting at the first nonzero digit passes over the flags, '0' included. For
                // "%-08.3s" and "stage" the width is 8, the text is cut to "sta" and five spaces
                // follow it.
                for (size_t k = 1; k < conversion.size() && conversion[k] != '.'; ++k)
                    if (conversion[k] >= '1' && conversion[k] <= '9') {
                        width = std::stoul(conversion.substr(k, conversion.find('.') - k));
                        break;
                    }
                std::string pad(width > sv.size() ? width - sv.size() : 0, ' ');
                out += left ? std::string(sv) + pad : pad + std::string(sv);
                break;
            }
            // An unknown letter prints nothing, yet its argument has been used up.
            default:
                break;
        }
    }
    return out;
}
