// Replays of the two random resets for the unit tests: what a reset must make
// of a record, recomputed draw by draw from the coordinate rules.
#pragma once

#include <vector>

#include "world/random.h"
#include "world/world.h"
#include "world_record.h"

// The coordinate rules, computed the other way the rules allow: a fraction of
// the top draw in double precision, truncated.
inline int pawnRule(int r)
{
    return (int)((double)r / RANDOM_MAX * 18.0 + 1.0);
}

inline int boxRule(int r)
{
    int c = (int)((double)r / RANDOM_MAX * 19.0 + 1.0);
    return c > LAST_CELL ? LAST_CELL : c;
}

// The cells of a terrain's box draws for a seed, in draw order, repeats kept.
inline std::vector<Cell> plannedBoxes(unsigned seed)
{
    std::vector<Cell> boxes;
    seedRandom(seed);
    for (int i = 0; i < BOX_COUNT; ++i) {
        int x = boxRule(drawRandom());
        int z = boxRule(drawRandom());
        boxes.push_back(Cell{x, z});
    }
    return boxes;
}

// What resetTerrain must make of the record `before` with the given seed. The
// generator is left after the terrain's last draw.
inline void replayTerrain(World& out, const World& before, unsigned seed)
{
    copyRecord(out, before);
    fillFog(out, true);
    fillTerrain(out, true);
    for (Cell box : plannedBoxes(seed))
        out.walkable[box.x][box.z] = false;
    out.walkable[out.seeker.x][out.seeker.z] = true;
    out.walkable[out.target.x][out.target.z] = true;
    clearBlock(out, out.seeker);
}

// What resetPlayers must make of `before`, continuing the generator as it is.
inline void replayPlacement(World& out, const World& before)
{
    copyRecord(out, before);
    int seekerX = pawnRule(drawRandom());
    int seekerZ = pawnRule(drawRandom());
    out.seeker = Cell{seekerX, seekerZ};
    out.walkable[seekerX][seekerZ] = true;
    clearBlock(out, out.seeker);
    int targetX = pawnRule(drawRandom());
    int targetZ = pawnRule(drawRandom());
    out.target = Cell{targetX, targetZ};
    out.walkable[targetX][targetZ] = true;
}
