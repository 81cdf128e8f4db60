#pragma once
// A host for tests: records every message box and close request, with a clock the test moves.

#include <string>
#include <vector>

#include "base/Host.h"

class RecordingHost : public IHost {
public:
    RecordingHost() { SetHost(this); }
    ~RecordingHost() override { SetHost(nullptr); }

    void MessageBox(const std::string& text, const std::string& caption, MessageIcon icon) override {
        messages.push_back(text);
        captions.push_back(caption);
        icons.push_back(icon);
    }
    void PostClose() override { ++closeRequests; }
    uint32_t GetTime() override { return now; }
    void Sleep(uint32_t ms) override {
        slept += ms;
        now += ms;
    }

    std::vector<std::string> messages;
    std::vector<std::string> captions;
    std::vector<MessageIcon> icons;
    int closeRequests = 0;
    uint32_t now = 0;
    uint32_t slept = 0;
};
