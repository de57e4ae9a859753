// The seeker's route planner: an A* search over the world grid that returns
// the next cell to step to, planned afresh on every call; the same search with
// its whole route and the cells it looked at, for showing; and the truly
// cheapest route, for comparing.
#pragma once

#include "world/world.h"

constexpr int STRAIGHT_STEP_COST = 10;
constexpr int DIAGONAL_STEP_COST = 14;

int pathHeuristic(Cell a, Cell b);
Cell findNextStep(Cell seeker, Cell target);

// What one search planned: the route from the seeker's next cell to the
// target's, its cost as the search counted it, and the cells it closed. The
// route is empty, and the plan reachable, when the seeker stands on the target.
struct Plan {
    bool reachable;
    int steps;
    int cost;
    Cell route[GRID_SIZE * GRID_SIZE];
    bool closed[GRID_SIZE][GRID_SIZE];
};

// The search findNextStep runs, kept whole; route[0] is findNextStep's cell.
void planRoute(Cell seeker, Cell target, Plan& plan);

// The cheapest route on the true terrain, fog or no fog, by the same moves
// and step costs; among equally cheap routes, the one of fewest steps.
struct Shortest {
    bool reachable;
    int steps;
    int cost;
};

Shortest shortestRoute(Cell seeker, Cell target);
