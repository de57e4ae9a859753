// The plan the page shows beside the world, read from the program's own
// search after every step and menu action: the route, the cells the search
// closed, what the seeker knows of each cell, and the counts a teacher talks
// about. It keeps the last refresh's plan and fog, so that it can tell a step
// from a click that moved nothing, and a new route from the old one's rest.
#include <emscripten.h>

#include <cstring>

#include "path/path.h"
#include "world/world.h"

namespace {

// What the page asks planRefresh to account for: a menu choice, whose value
// says whether the counts start over; a release of a button, which may have
// stepped; or the first world, where the counts start.
constexpr int NOT_A_MENU_CHOICE = -1;
constexpr int WORLD_STARTED = -2;

enum Field {
    STEPS_TAKEN,
    ROUTE_REACHABLE,
    ROUTE_STEPS,
    ROUTE_COST,
    SHORTEST_REACHABLE,
    SHORTEST_STEPS,
    SHORTEST_COST,
    REPLANS,
    LAST_STEP,
    SEEKER_X,
    SEEKER_Z,
    TARGET_X,
    TARGET_Z,
    FOG_OF_WAR,
};

// What the last refresh saw happen to the plan.
enum LastStep { NO_STEP, ROUTE_KEPT, CRATE_ON_ROUTE, ESTIMATE_CHOSE_AGAIN };

enum CellBits { CELL_OPEN = 1, CELL_FOGGED = 2, CELL_CLOSED = 4, CELL_ON_ROUTE = 8 };

Plan plan;
Plan before;
Shortest shortest;
Cell seekerBefore;
bool foggedBefore[GRID_SIZE][GRID_SIZE];
bool onRoute[GRID_SIZE][GRID_SIZE];
int stepsTaken;
int replans;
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

}  // namespace

extern "C" {

// Returns 1 when the change was a new terrain, whose clock second the page
// then offers for sharing.
EMSCRIPTEN_KEEPALIVE int planRefresh(int menuValue)
{
    memcpy(&before, &plan, sizeof plan);
    planRoute(world.seeker, world.target, plan);
    shortest = shortestRoute(world.seeker, world.target);
    lastStep = NO_STEP;
    if (menuValue == MENU_RESET_PLAYERS || menuValue == MENU_RESET_TERRAIN || menuValue == WORLD_STARTED) {
        stepsTaken = 0;
        replans = 0;
    } else if (menuValue == NOT_A_MENU_CHOICE && !sameCell(world.seeker, seekerBefore)) {
        ++stepsTaken;
        if (keepsRoute(before, plan)) {
            lastStep = ROUTE_KEPT;
        } else {
            ++replans;
            lastStep = crateSeenOnRoute(before) ? CRATE_ON_ROUTE : ESTIMATE_CHOSE_AGAIN;
        }
    }
    seekerBefore = world.seeker;
    memcpy(foggedBefore, world.fogged, sizeof foggedBefore);
    memset(onRoute, 0, sizeof onRoute);
    for (int i = 0; i < plan.steps; ++i)
        onRoute[plan.route[i].x][plan.route[i].z] = true;
    return menuValue == MENU_RESET_TERRAIN ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int planNumber(int field)
{
    switch (field) {
    case STEPS_TAKEN: return stepsTaken;
    case ROUTE_REACHABLE: return plan.reachable ? 1 : 0;
    case ROUTE_STEPS: return plan.steps;
    case ROUTE_COST: return plan.cost;
    case SHORTEST_REACHABLE: return shortest.reachable ? 1 : 0;
    case SHORTEST_STEPS: return shortest.steps;
    case SHORTEST_COST: return shortest.cost;
    case REPLANS: return replans;
    case LAST_STEP: return lastStep;
    case SEEKER_X: return world.seeker.x;
    case SEEKER_Z: return world.seeker.z;
    case TARGET_X: return world.target.x;
    case TARGET_Z: return world.target.z;
    case FOG_OF_WAR: return world.fogOfWar ? 1 : 0;
    default: return -1;
    }
}

// -1 off the grid, else the sum of the CellBits that hold for the cell.
EMSCRIPTEN_KEEPALIVE int planCell(int x, int z)
{
    if (!onGrid(x, z))
        return -1;
    return (world.walkable[x][z] ? CELL_OPEN : 0) + (world.fogged[x][z] ? CELL_FOGGED : 0) +
           (plan.closed[x][z] ? CELL_CLOSED : 0) + (onRoute[x][z] ? CELL_ON_ROUTE : 0);
}

// The route's cell at INDEX as x * GRID_SIZE + z, the next step first;
// -1 past its end.
EMSCRIPTEN_KEEPALIVE int planRouteCell(int index)
{
    if (index < 0 || index >= plan.steps)
        return -1;
    return plan.route[index].x * GRID_SIZE + plan.route[index].z;
}

}
