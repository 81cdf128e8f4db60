#pragma once
// The host of a run without a window: message boxes are kept (and, if asked, echoed to standard
// error) instead of shown, close requests are counted, and the clock stands still unless the
// owner moves it; Sleep moves it by the time slept. Installed as the process's host for its
// lifetime.

#include <cstdint>
#include <string>
#include <vector>

#include "base/Host.h"

class CRecordingHost : public IHost {
public:
    CRecordingHost() { SetHost(this); }
    ~CRecordingHost() override { SetHost(nullptr); }
    CRecordingHost(const CRecordingHost&) = delete;
    CRecordingHost& operator=(const CRecordingHost&) = delete;

    void MessageBox(const std::string& text, const std::string& caption, MessageIcon icon) override;
    void PostClose() override { ++closeRequests; }
    uint32_t GetTime() override { return now; }
    void Sleep(uint32_t milliseconds) override {
        slept += milliseconds;
        now += milliseconds;
    }
    // The same clock in microseconds: now and the microseconds past it.
    uint64_t GetMicroseconds() override { return uint64_t{now} * 1000 + micros; }
    void SleepMicroseconds(uint64_t microseconds) override {
        sleptMicros += microseconds;
        AdvanceMicroseconds(microseconds);
    }
    void AdvanceMicroseconds(uint64_t microseconds) {
        micros += microseconds;
        now += static_cast<uint32_t>(micros / 1000);
        micros %= 1000;
    }

    // The messages' texts in the order shown, with their captions and icons.
    std::vector<std::string> messages;
    std::vector<std::string> captions;
    std::vector<MessageIcon> icons;
    int closeRequests = 0;
    uint32_t now = 0;          // what GetTime returns
    uint32_t slept = 0;        // milliseconds asked for in all
    uint32_t micros = 0;       // below a millisecond past now
    uint64_t sleptMicros = 0;  // microseconds asked for in all
    bool echo = false;         // also write each message to standard error, as "[caption] text"
    bool keep = true;          // false drops the messages (a fuzz run shows thousands)
};
