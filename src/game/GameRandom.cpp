/*
 * Keeps one shared generator state, so each draw shifts what later callers get.
 */
#include "game/GameRandom.h"

namespace {
uint32_t g_state = 1;
}

int GameRand() {
    // From state 1 this gives 2745024, and bits 16 to 30 of that are 41.
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}

uint32_t GetGameRandState() {
    return g_state;
}

void SetGameRandState(uint32_t state) {
    g_state = state;
}
