/*
 * Supplies the clock and sleep functions and a fallback host that prints messages to standard
 * error and ignores close requests.
 */
#include "base/Host.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

class StderrHost : public IHost {
public:
    void MessageBox(const std::string& text, const std::string& caption, MessageIcon) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
    void PostClose() override {}
    uint32_t GetTime() override { return timeGetTime(); }
    // The :: is needed: a plain Sleep would name this method and recurse without end.
    void Sleep(uint32_t ms) override { ::Sleep(ms); }
};

StderrHost g_defaultHost;
IHost* g_host = &g_defaultHost;

}  // namespace

IHost& Host() {
    return *g_host;
}
void SetHost(IHost* host) {
    // The pointer is stored without taking ownership, so the host must outlive its use here.
    g_host = host ? host : &g_defaultHost;
}

uint32_t timeGetTime() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // The cast wraps after about 49.7 days; unsigned subtraction still gives the elapsed time, as
    // from 4294967290 to 5 is 11.
    return static_cast<uint32_t>(ms);
}

void Sleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint64_t GetMicroseconds() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void SleepMicroseconds(uint64_t microseconds) {
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}
