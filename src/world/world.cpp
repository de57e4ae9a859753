// The world record, its fog reveal, its random rebuilds and the menu. None of
// these asks for a redraw: the spin timer shows their changes on its next
// tick. Only the turn step (turn.cpp) asks, since a click must show at once.
#include "world/world.h"

#include <algorithm>

#include "world/clock.h"
#include "world/random.h"

World world;

namespace {

constexpr int PAWN_SPAN = 18;
constexpr int BOX_SPAN = 19;
constexpr int LAST_INDEX = GRID_SIZE - 1;

// Pawns land on 1..18, and on 19 only for the top draw.
int32_t pawnCoordinate(int r)
{
    return 1 + PAWN_SPAN * r / RANDOM_MAX;
}

// Boxes land on 1..19; the top draw would give 20 and is held to the grid.
int32_t boxCoordinate(int r)
{
    int32_t c = 1 + BOX_SPAN * r / RANDOM_MAX;
    return c > LAST_INDEX ? LAST_INDEX : c;
}

Cell drawPawnCell()
{
    Cell c{};
    c.x = pawnCoordinate(drawRandom());
    c.z = pawnCoordinate(drawRandom());
    return c;
}

int clampToGrid(int v)
{
    return std::clamp(v, 0, LAST_INDEX);
}

}  // namespace

void revealAround(Cell c)
{
    for (int x = clampToGrid(c.x - 1); x <= clampToGrid(c.x + 1); ++x)
        for (int z = clampToGrid(c.z - 1); z <= clampToGrid(c.z + 1); ++z)
            world.fogged[x][z] = false;
}

void resetTerrain()
{
    resetTerrainAt(clockSeconds());
}

void resetTerrainAt(time_t second)
{
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z) {
            world.fogged[x][z] = true;
            world.walkable[x][z] = true;
        }
    seedRandom(static_cast<unsigned>(second));
    // Repeated cells are not redrawn: a terrain has at most BOX_COUNT boxes.
    for (int i = 0; i < BOX_COUNT; ++i) {
        int32_t x = boxCoordinate(drawRandom());
        int32_t z = boxCoordinate(drawRandom());
        world.walkable[x][z] = false;
    }
    world.walkable[world.seeker.x][world.seeker.z] = true;
    world.walkable[world.target.x][world.target.z] = true;
    revealAround(world.seeker);
}

void resetPlayers()
{
    world.seeker = drawPawnCell();
    world.walkable[world.seeker.x][world.seeker.z] = true;
    revealAround(world.seeker);
    // The target is opened but left in the fog: the seeker has not seen it.
    world.target = drawPawnCell();
    world.walkable[world.target.x][world.target.z] = true;
}

void buildWorldAt(time_t second)
{
    World fresh{};
    fresh.boxTexture = world.boxTexture;
    fresh.groundTexture = world.groundTexture;
    world = fresh;
    // The terrain reset seeds the generator the pawns then draw from.
    resetTerrainAt(second);
    resetPlayers();
}

void onMenu(int value)
{
    switch (value) {
    case MENU_RESET_PLAYERS:
        resetPlayers();
        break;
    case MENU_RESET_TERRAIN:
        resetTerrain();
        break;
    case MENU_FOG_OF_WAR:
        world.fogOfWar = !world.fogOfWar;
        break;
    default:
        break;
    }
}
