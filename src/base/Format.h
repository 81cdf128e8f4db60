#pragma once
// printf-style formatting that stays type-safe: the format must be a string literal known at
// compile time, so text from outside can never become a format, and each argument carries
// its own type. Conversions: %d %i %u %x %X %c %s %f %%, with flags "-0+ ", width and
// precision (for example %02d, %3d, %-8s, %.2f). A conversion whose argument has another
// type is formatted from the argument's own value; a missing argument prints nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class FormatLiteral {
public:
    template <size_t N>
    consteval FormatLiteral(const char (&text)[N]) : m_text(text, N - 1) {}
    std::string_view Text() const { return m_text; }

private:
    std::string_view m_text;
};

struct FormatArg {
    enum Kind { Int, Uint, Double, Text } kind = Int;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
    std::string_view s;

    template <class T>
    static FormatArg From(const T& v) {
        FormatArg a;
        a.kind = Int;
        if constexpr (std::is_same_v<T, bool>) {
            a.i = v ? 1 : 0;
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
            a.i = v;
        } else if constexpr (std::is_integral_v<T>) {
            a.kind = Uint;
            a.u = v;
        } else if constexpr (std::is_enum_v<T>) {
            a.i = static_cast<int64_t>(v);
        } else if constexpr (std::is_floating_point_v<T>) {
            a.kind = Double;
            a.d = v;
        } else {
            a.kind = Text;
            a.s = std::string_view(v);
        }
        return a;
    }
};

std::string FormatArgs(std::string_view format, const std::vector<FormatArg>& args);

template <class... Args>
std::string FormatString(FormatLiteral format, const Args&... args) {
    return FormatArgs(format.Text(), std::vector<FormatArg>{FormatArg::From(args)...});
}
