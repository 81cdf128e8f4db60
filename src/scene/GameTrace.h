#pragma once
// An opt-in trace for tests and bug reports: with QUILLORVANE_TRACE=1 in the environment, scene
// switches and posted events are written as plain lines to standard error ("scene: CTitleScene",
// "event: EV_START 0 0"), and so are the music calls ("music: play 2"), the lives of a stage set
// ("lives: 1") and the progress a title knows ("title: … selectable 1"). Off by default; nothing
// is ever written to disk.

#include <string>

// Whether QUILLORVANE_TRACE is set to something other than "" or "0". Looked up on every call,
// so a test can switch it.
bool IsGameTraceOn();
// Writes "line\n" to standard error when the trace is on.
void GameTrace(const std::string& line);
