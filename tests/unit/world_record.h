// Helpers shared by the unit tests: byte-exact snapshots and comparisons of the
// one world record, and the fog block worked out from its definition.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <sstream>

#include "world/world.h"

inline bool operator==(Cell a, Cell b)
{
    return a.x == b.x && a.z == b.z;
}

inline bool operator!=(Cell a, Cell b)
{
    return !(a == b);
}

inline void PrintTo(Cell c, std::ostream* os)
{
    *os << "(" << c.x << ", " << c.z << ")";
}

constexpr int LAST_CELL = GRID_SIZE - 1;

// Records are copied with memcpy only: a member-wise copy need not carry the
// padding, and the comparisons below are byte for byte.
inline void copyRecord(World& to, const World& from)
{
    std::memcpy(&to, &from, sizeof to);
}

inline void clearWorld()
{
    std::memset(&world, 0, sizeof world);
}

inline bool insideGrid(int x, int z)
{
    return x >= 0 && x <= LAST_CELL && z >= 0 && z <= LAST_CELL;
}

// Same cell or one of its eight neighbours.
inline bool withinOne(Cell a, Cell b)
{
    return a.x - b.x >= -1 && a.x - b.x <= 1 && a.z - b.z >= -1 && a.z - b.z <= 1;
}

// The block the reveal clears, from its definition: the cell and its
// neighbours that lie inside the grid.
inline void clearBlock(World& w, Cell c)
{
    for (int x = c.x - 1; x <= c.x + 1; ++x)
        for (int z = c.z - 1; z <= c.z + 1; ++z)
            if (insideGrid(x, z))
                w.fogged[x][z] = false;
}

inline bool blockRevealed(const World& w, Cell c)
{
    for (int x = c.x - 1; x <= c.x + 1; ++x)
        for (int z = c.z - 1; z <= c.z + 1; ++z)
            if (insideGrid(x, z) && w.fogged[x][z])
                return false;
    return true;
}

inline void fillFog(World& w, bool fogged)
{
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            w.fogged[x][z] = fogged;
}

inline void fillTerrain(World& w, bool walkable)
{
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            w.walkable[x][z] = walkable;
}

// Open floor, everything fogged but the seeker's block.
inline void openWorld(Cell seeker, Cell target, bool fogOfWar)
{
    clearWorld();
    fillTerrain(world, true);
    fillFog(world, true);
    world.seeker = seeker;
    world.target = target;
    world.fogOfWar = fogOfWar;
    clearBlock(world, seeker);
}

inline int countBoxes(const World& w)
{
    int n = 0;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            n += w.walkable[x][z] ? 0 : 1;
    return n;
}

// The whole record byte for byte, padding included, so that a stray write
// anywhere in it shows; a mismatch names the fields that differ.
inline ::testing::AssertionResult sameRecord(const World& want, const World& got)
{
    if (std::memcmp(&want, &got, sizeof want) == 0)
        return ::testing::AssertionSuccess();
    std::ostringstream out;
    out << "world records differ:";
    if (want.target != got.target)
        out << " target " << want.target.x << "," << want.target.z << " -> " << got.target.x << ","
            << got.target.z << ";";
    if (want.seeker != got.seeker)
        out << " seeker " << want.seeker.x << "," << want.seeker.z << " -> " << got.seeker.x << ","
            << got.seeker.z << ";";
    if (std::memcmp(&want.spinAngle, &got.spinAngle, sizeof want.spinAngle) != 0)
        out << " spinAngle " << want.spinAngle << " -> " << got.spinAngle << ";";
    if (want.fogOfWar != got.fogOfWar)
        out << " fogOfWar " << want.fogOfWar << " -> " << got.fogOfWar << ";";
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z) {
            if (want.walkable[x][z] != got.walkable[x][z])
                out << " walkable[" << x << "][" << z << "] " << want.walkable[x][z] << " -> "
                    << got.walkable[x][z] << ";";
            if (want.fogged[x][z] != got.fogged[x][z])
                out << " fogged[" << x << "][" << z << "] " << want.fogged[x][z] << " -> "
                    << got.fogged[x][z] << ";";
        }
    if (want.boxTexture != got.boxTexture || want.groundTexture != got.groundTexture)
        out << " texture names changed;";
    return ::testing::AssertionFailure() << out.str() << " (or padding bytes)";
}

inline ::testing::AssertionResult sameAsWorld(const World& want)
{
    return sameRecord(want, world);
}
