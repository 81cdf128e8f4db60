#pragma once
// The game's narrow view of the platform: message boxes, closing the window, the clock.
// The application implements it for real; tests install a recording host; tools and
// headless runs use the default, which writes messages to standard error.

#include <cstdint>
#include <string>

enum class MessageIcon { None, Information, Warning, Error };

// The plain clock and sleep the default host uses.
uint32_t timeGetTime();
void Sleep(uint32_t milliseconds);
uint64_t GetMicroseconds();
void SleepMicroseconds(uint64_t microseconds);

class IHost {
public:
    virtual ~IHost() = default;
    // A modal message with an OK button, owned by the main window where there is one.
    virtual void MessageBox(const std::string& text, const std::string& caption,
                            MessageIcon icon) = 0;
    // Asks the main window to close (as from the window's own close box).
    virtual void PostClose() = 0;
    // Milliseconds of a monotonic clock, wrapping at 2^32.
    virtual uint32_t GetTime() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
    // Microseconds of a monotonic clock and a sleep as fine, for pacing that whole milliseconds
    // cannot say (the tick periods of the slower game speeds). The machine's clock by default.
    virtual uint64_t GetMicroseconds() { return ::GetMicroseconds(); }
    virtual void SleepMicroseconds(uint64_t microseconds) { ::SleepMicroseconds(microseconds); }
};

// The process-wide host. SetHost(nullptr) restores the default.
IHost& Host();
void SetHost(IHost* host);

// The caption every program message box carries.
inline constexpr const char* kAppTitle = "Quillorvane";
