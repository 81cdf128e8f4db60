#pragma once
// The game's narrow view of the platform: message boxes, closing the window, the clock.
// The application implements it for real; tests install a recording host; tools and
// headless runs use the default, which writes messages to standard error.

#include <cstdint>
#include <string>

enum class MessageIcon { None, Information, Warning, Error };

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
};

// The process-wide host. SetHost(nullptr) restores the default.
IHost& Host();
void SetHost(IHost* host);

// The plain clock and sleep the default host uses.
uint32_t timeGetTime();
void Sleep(uint32_t milliseconds);

// The caption every program message box carries.
inline constexpr const char* kAppTitle = "Quillorvane";
