// Worlds exactly as the program builds them: its own resetTerrain and
// resetPlayers, with the clock second they seed from chosen by the caller.
#pragma once

#include <ctime>

#include "world/world.h"

// Rebuilds `world` as the program's first world at the given clock second:
// a zero-filled record, then resetTerrain and resetPlayers as start-up does.
void buildProgramWorld(time_t clockSecond);

int countBoxes(const World& w);
