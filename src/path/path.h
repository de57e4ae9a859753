// The seeker's route planner: an A* search over the world grid that returns
// only the next cell to step to, planned afresh on every call.
#pragma once

#include "world/world.h"

constexpr int STRAIGHT_STEP_COST = 10;
constexpr int DIAGONAL_STEP_COST = 14;

int pathHeuristic(Cell a, Cell b);
Cell findNextStep(Cell seeker, Cell target);
