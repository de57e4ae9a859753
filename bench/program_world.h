// What the benchmarks ask of a world the program built (world/world.h's
// buildWorldAt makes them exactly as start-up does).
#pragma once

#include "world/world.h"

int countBoxes(const World& w);
