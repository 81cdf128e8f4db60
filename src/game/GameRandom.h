#pragma once
// The process's one random-number generator, the classic linear congruential one: it starts at
// state 1 and is never reseeded, so the fireworks of the ending repeat from run to run.

#include <cstdint>

// The next number, 0..32767: state = state * 214013 + 2531011 (mod 2^32), result bits 16..30.
int GameRand();
uint32_t GetGameRandState();
// For tests that need a known starting point.
void SetGameRandState(uint32_t state);
