#pragma once
// The input library's lines of the program's opt-in trace: pads coming and going, and bindings
// read from the settings that could not be used. Written to standard error, like the rest of
// the trace, when QUILLORVANE_TRACE is set to something other than "" or "0".

#include <functional>
#include <string>

void InputTrace(const std::string& line);

// Sends the lines to sink instead, whether the trace is on or not (tests read them this way);
// an empty sink goes back to standard error.
void SetInputTraceSink(std::function<void(const std::string&)> sink);
