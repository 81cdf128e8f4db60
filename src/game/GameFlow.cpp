/*
 * Gives derived controllers a fallback for events they leave unhandled.
 */
#include "game/GameFlow.h"

#include "base/Host.h"

void CGameFlow::OnEvent(int event, int, int) {
    if (event == EV_QUIT) Host().PostClose();
}
