#pragma once
// Shared by the text tests: an 8-bit canvas stored bottom-up, and the shipped font set-up.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "plexa/Plexa.h"
#include "text/Text.h"

// w x h pixels stored bottom row first, as display buffers are, so that every drawing goes
// through the first-row offset and the negative row step.
struct Canvas {
    int w, h;
    std::vector<uint8_t> px;
    Canvas(int width, int height, uint8_t fill)
        : w(width), h(height), px(size_t(width) * height, fill) {}
    PlexaView View() { return PlexaView{w, h, px.data(), (h - 1) * w, -w, 0, 0, w, h, 1}; }
    uint8_t& At(int x, int y) { return px[size_t(h - 1 - y) * w + x]; }
    int Count(uint8_t v) const {
        int n = 0;
        for (uint8_t p : px) n += p == v;
        return n;
    }
};

inline std::string ShippedFontsConf() {
    const char* src = std::getenv("QV_SOURCE_DIR");
    return std::string(src ? src : ".") + "/assets/fonts/fonts.conf";
}
