// The lesson beside the world, read from the program's own search after every
// step and menu action. It keeps the last refresh's plan and fog, so that it
// can tell a step from a click that moved nothing, and a new route from the
// old one's rest.
#include "lesson/lesson.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lesson/search_view.h"
#include "lesson/counts.h"
#include "lesson/history.h"
#include "path/path.h"

namespace {

Plan plan;
Plan before;
Shortest shortest;
Cell seekerBefore;
bool foggedBefore[GRID_SIZE][GRID_SIZE];
bool onRoute[GRID_SIZE][GRID_SIZE];
int stepsTaken;
int replans;
int walkCost;
LastStep lastStep;

bool sameCell(Cell a, Cell b)
{
    return a.x == b.x && a.z == b.z;
}

bool onGrid(int x, int z)
{
    return x >= 0 && x < GRID_SIZE && z >= 0 && z < GRID_SIZE;
}

// The seeker stepped onto the old route's first cell: the new route keeps
// the plan when it is the rest of the old one, cell for cell.
bool keepsRoute(const Plan& old, const Plan& now)
{
    if (old.steps != now.steps + 1)
        return false;
    for (int i = 0; i < now.steps; ++i)
        if (!sameCell(old.route[i + 1], now.route[i]))
            return false;
    return true;
}

// A crate the step brought into view on the route the search had planned
// through the fog: the one way new knowledge can break the old route.
bool crateSeenOnRoute(const Plan& old)
{
    if (!world.fogOfWar)
        return false;
    for (int i = 0; i < old.steps; ++i) {
        Cell c = old.route[i];
        if (foggedBefore[c.x][c.z] && !world.fogged[c.x][c.z] && !world.walkable[c.x][c.z])
            return true;
    }
    return false;
}

bool startsCountsOver(int kind)
{
    return kind == MENU_RESET_PLAYERS || kind == MENU_RESET_TERRAIN || kind == REFRESH_WORLD_STARTED;
}

// What the walk paid for the move from FROM to TO: a straight or a
// diagonal step's cost, as the search counts them.
int stepCost(Cell from, Cell to)
{
    int dx = abs(from.x - to.x);
    int dz = abs(from.z - to.z);
    return DIAGONAL_STEP_COST * std::min(dx, dz) + STRAIGHT_STEP_COST * (std::max(dx, dz) - std::min(dx, dz));
}

// At STEP_LIMIT the counts stand still.
void countStep()
{
    if (stepsTaken >= STEP_LIMIT)
        return;
    ++stepsTaken;
    walkCost += stepCost(seekerBefore, world.seeker);
    if (keepsRoute(before, plan)) {
        lastStep = ROUTE_KEPT;
    } else {
        ++replans;
        lastStep = crateSeenOnRoute(before) ? CRATE_ON_ROUTE : ESTIMATE_CHOSE_AGAIN;
    }
}

}  // namespace

bool lessonRefresh(int kind)
{
    memcpy(&before, &plan, sizeof plan);
    planRoute(world.seeker, world.target, plan);
    shortest = shortestRoute(world.seeker, world.target);
    searchViewRefresh(shortest);
    lastStep = NO_STEP;
    bool stepped = false;
    if (startsCountsOver(kind)) {
        stepsTaken = 0;
        replans = 0;
        walkCost = 0;
    } else if (kind == REFRESH_NOT_A_MENU_CHOICE && !sameCell(world.seeker, seekerBefore)) {
        stepped = true;
        countStep();
    }
    seekerBefore = world.seeker;
    memcpy(foggedBefore, world.fogged, sizeof foggedBefore);
    memset(onRoute, 0, sizeof onRoute);
    for (int i = 0; i < plan.steps; ++i)
        onRoute[plan.route[i].x][plan.route[i].z] = true;
    historyAfterRefresh(kind, stepped);
    return kind == MENU_RESET_TERRAIN;
}

LessonCounts lessonCounts()
{
    return LessonCounts{stepsTaken, replans, walkCost, lastStep};
}

void lessonSet(const LessonCounts& counts)
{
    lessonRefresh(REFRESH_WORLD_SET);
    stepsTaken = counts.stepsTaken;
    replans = counts.replans;
    walkCost = counts.walkCost;
    lastStep = static_cast<LastStep>(counts.lastStep);
}

int lessonNumber(int field)
{
    switch (field) {
    case FIELD_STEPS_TAKEN: return stepsTaken;
    case FIELD_ROUTE_REACHABLE: return plan.reachable ? 1 : 0;
    case FIELD_ROUTE_STEPS: return plan.steps;
    case FIELD_ROUTE_COST: return plan.cost;
    case FIELD_SHORTEST_REACHABLE: return shortest.reachable ? 1 : 0;
    case FIELD_SHORTEST_STEPS: return shortest.steps;
    case FIELD_SHORTEST_COST: return shortest.cost;
    case FIELD_REPLANS: return replans;
    case FIELD_LAST_STEP: return lastStep;
    case FIELD_SEEKER_X: return world.seeker.x;
    case FIELD_SEEKER_Z: return world.seeker.z;
    case FIELD_TARGET_X: return world.target.x;
    case FIELD_TARGET_Z: return world.target.z;
    case FIELD_FOG_OF_WAR: return world.fogOfWar ? 1 : 0;
    case FIELD_NO_ROUTE: return noRouteReason();
    case FIELD_WALK_COST: return walkCost;
    default: return -1;
    }
}

int lessonCell(int x, int z)
{
    if (!onGrid(x, z))
        return -1;
    return (world.walkable[x][z] ? CELL_OPEN : 0) + (world.fogged[x][z] ? CELL_FOGGED : 0) +
           (plan.closed[x][z] ? CELL_CLOSED : 0) + (onRoute[x][z] ? CELL_ON_ROUTE : 0);
}

int lessonRouteCell(int index)
{
    if (index < 0 || index >= plan.steps)
        return -1;
    return plan.route[index].x * GRID_SIZE + plan.route[index].z;
}
