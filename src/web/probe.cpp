// A read-out of the world for the page's tests: where the pawns stand, the
// fog switch and each cell's state, as plain numbers the test can call for.
#include <emscripten.h>

#include "world/world.h"

namespace {

enum Field { SEEKER_X, SEEKER_Z, TARGET_X, TARGET_Z, FOG_OF_WAR };

bool onGrid(int x, int z)
{
    return x >= 0 && x < GRID_SIZE && z >= 0 && z < GRID_SIZE;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int probeWorld(int field)
{
    switch (field) {
    case SEEKER_X: return world.seeker.x;
    case SEEKER_Z: return world.seeker.z;
    case TARGET_X: return world.target.x;
    case TARGET_Z: return world.target.z;
    case FOG_OF_WAR: return world.fogOfWar ? 1 : 0;
    default: return -1;
    }
}

// -1 off the grid, else 1 for a walkable cell and 0 for a box, plus 2 when fogged.
EMSCRIPTEN_KEEPALIVE int probeCell(int x, int z)
{
    if (!onGrid(x, z))
        return -1;
    return (world.walkable[x][z] ? 1 : 0) + (world.fogged[x][z] ? 2 : 0);
}

}
