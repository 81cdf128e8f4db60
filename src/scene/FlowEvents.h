#pragma once
// The numbered events scenes send to the flow controller. A scene never picks the scene after it
// when the choice depends on the stage file (title, next stage, ending, retry); it posts an event
// and the installed controller decides.

// Flow events. The two ints that travel with an event are 0 unless said otherwise.
inline constexpr int EV_START = 0;           // start playing; a = stage index
inline constexpr int EV_RETRY = 1;           // the play field after a miss
inline constexpr int EV_NEXT_STAGE = 2;      // the play field after the last target
inline constexpr int EV_TITLE = 3;           // back to the title
inline constexpr int EV_PAUSE = 6;           // open the pause menu
inline constexpr int EV_RESUME = 7;          // back to the play field
inline constexpr int EV_QUIT = 8;            // close the main window
inline constexpr int EV_GIVE_UP = 9;         // count the current try as a miss
inline constexpr int EV_ENDING = 10;         // all stages cleared
inline constexpr int EV_EXTRA_LIFE = 11;     // one more life
inline constexpr int EV_PLAY_TICK = 12;      // sent every tick while playing; ignored
inline constexpr int EV_STAGE_CLEARED = 13;  // the play field, as its last gold is taken
// Values 4 and 5 are never sent.

// "EV_START" and the others; null for a value that names no event.
const char* GameEventName(int event);
