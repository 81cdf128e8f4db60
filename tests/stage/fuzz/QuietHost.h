#pragma once
// The fuzz targets load documents of unknown versions by the thousand; their message boxes
// go nowhere.

#include "base/Host.h"

class QuietHost : public IHost {
public:
    void MessageBox(const std::string&, const std::string&, MessageIcon) override {}
    void PostClose() override {}
    uint32_t GetTime() override { return 0; }
    void Sleep(uint32_t) override {}
};

inline void InstallQuietHost() {
    static QuietHost host;
    SetHost(&host);
}
