/*
 * Turns an event number into the spelling of its constant. The results are string literals, so
 * they stay valid for the whole run and are not freed. A new event needs its own case, or it
 * yields null.
 */
#include "scene/FlowEvents.h"

const char* GameEventName(int event) {
    switch (event) {
        case EV_START:
            return "EV_START";
        case EV_RETRY:
            return "EV_RETRY";
        case EV_NEXT_STAGE:
            return "EV_NEXT_STAGE";
        case EV_TITLE:
            return "EV_TITLE";
        case EV_PAUSE:
            return "EV_PAUSE";
        case EV_RESUME:
            return "EV_RESUME";
        case EV_QUIT:
            return "EV_QUIT";
        case EV_GIVE_UP:
            return "EV_GIVE_UP";
        case EV_ENDING:
            return "EV_ENDING";
        case EV_EXTRA_LIFE:
            return "EV_EXTRA_LIFE";
        case EV_PLAY_TICK:
            return "EV_PLAY_TICK";
        case EV_STAGE_CLEARED:
            return "EV_STAGE_CLEARED";
        default:
            return nullptr;
    }
}
