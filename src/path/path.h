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
// and step costs; among equally cheap routes, the one of fewest steps. Its
// cells run as a plan's do, from the seeker's next cell to the target's.
struct Shortest {
    bool reachable;
    int steps;
    int cost;
    Cell route[GRID_SIZE * GRID_SIZE];
};

Shortest shortestRoute(Cell seeker, Cell target);

// The estimates the planning search can run with, for comparing them: the
// program's own (pathHeuristic), the cost of the crate-free route of
// diagonal and straight steps (14 per diagonal, 10 per straight step), which
// never exceeds a true route's cost, and none at all (Dijkstra's search).
enum SearchEstimate { ESTIMATE_PROGRAM, ESTIMATE_NEVER_OVER, ESTIMATE_NONE, ESTIMATE_COUNT };

// A selection opens or improves at most one neighbour per direction.
constexpr int NEIGHBOUR_COUNT = 8;

// A neighbour that a selection opened, or improved (found a cheaper way
// to), with its numbers after the change.
struct SearchReach {
    Cell cell;
    int g, h, f;
    bool improved;
};

// One cell taken from the open set: its numbers when taken, its parent
// ({-1, -1} for the first, the target's cell), how many open cells shared its
// f then (the scan takes the first of them in x-then-z order), and the
// neighbours it opened or improved, in the order it looked at them.
struct SearchSelection {
    Cell cell;
    int g, h, f;
    Cell parent;
    int ties;
    int reachedCount;
    SearchReach reached[NEIGHBOUR_COUNT];
};

// One planning search as it ran, every selection in order (the last is the
// seeker's cell when a route was found), and what it planned.
struct SearchRecord {
    int selections;
    SearchSelection selection[GRID_SIZE * GRID_SIZE];
    Plan plan;
};

// The planner's move rule for one step from a cell to a neighbour: TO may
// be entered as the seeker knows the world (a fogged cell may, in fog of
// war), and the step squeezes between no two crates that meet at a corner.
bool plannerMayStep(Cell from, Cell to);

// The search planRoute runs, with ESTIMATE in place of the program's, and
// recorded. With ESTIMATE_PROGRAM, record.plan is planRoute's plan.
void recordSearch(Cell seeker, Cell target, SearchEstimate estimate, SearchRecord& record);
