// The wall clock each new terrain is seeded from.
#pragma once

#include <ctime>

// Whole seconds since 1970, read by every terrain reset the menu asks for. A
// test or tool that wants the world of another second passes that second to
// resetTerrainAt or buildWorldAt (world/world.h) instead.
time_t clockSeconds();
