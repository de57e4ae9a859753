// Terrain resets at seconds a test picks, and with them the seed and every
// draw of the terrain, including the rare top draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

#include "world/random.h"
#include "world/world.h"
#include "world_record.h"
#include "world_replay.h"

namespace {

constexpr int DRAWS_PER_TERRAIN = 2 * BOX_COUNT;
// Seconds near the present, where the program really runs.
constexpr time_t FIRST_SECOND = 1700000000;
// A given draw value turns up among a terrain's 150 draws for one axis about
// once in 220 seconds.
constexpr int SECOND_SEARCH_LIMIT = 1000000;
constexpr int SWEPT_SECONDS = 2000;

std::vector<int> terrainDraws(time_t second)
{
    std::vector<int> draws;
    seedRandom((unsigned)second);
    for (int i = 0; i < DRAWS_PER_TERRAIN; ++i)
        draws.push_back(drawRandom());
    return draws;
}

void prepareWorld(Cell seeker, Cell target, bool fogOfWar)
{
    clearWorld();
    world.seeker = seeker;
    world.target = target;
    world.fogOfWar = fogOfWar;
    world.spinAngle = 77.0f;
    world.boxTexture = 3;
    world.groundTexture = 5;
}

struct BoxEdge {
    int draw;
    int axis;  // 0: the draw is a box's x, 1: its z
    int coordinate;
};

const BoxEdge BOX_EDGES[] = {
    {0, 0, 1},
    {0, 1, 1},
    {32766, 0, 19},
    {32766, 1, 19},
    {32767, 0, 19},
    {32767, 1, 19},
};

// The top draw would give coordinate 20, one past the grid: the box must land
// on 19 and nothing outside the box arrays may change.
TEST(TerrainClock, BoxRuleAtEdgeDraws)
{
    for (const BoxEdge& e : BOX_EDGES) {
        SCOPED_TRACE(::testing::Message() << "draw " << e.draw << " on axis " << e.axis);
        time_t second = FIRST_SECOND;
        int pair = -1;
        std::vector<int> draws;
        for (; pair < 0; ++second) {
            ASSERT_LT(second, FIRST_SECOND + SECOND_SEARCH_LIMIT);
            draws = terrainDraws(second);
            for (int i = e.axis; i < DRAWS_PER_TERRAIN && pair < 0; i += 2)
                if (draws[i] == e.draw)
                    pair = i / 2;
        }
        --second;

        prepareWorld(Cell{0, 0}, Cell{0, 0}, false);
        World before;
        copyRecord(before, world);
        resetTerrainAt(second);

        Cell box{boxRule(draws[2 * pair]), boxRule(draws[2 * pair + 1])};
        EXPECT_EQ(e.coordinate, e.axis == 0 ? box.x : box.z);
        EXPECT_FALSE(world.walkable[box.x][box.z]);
        World want;
        replayTerrain(want, before, (unsigned)second);
        EXPECT_TRUE(sameAsWorld(want));
    }
}

// Many seconds, pawns anywhere including the edge rows and on drawn boxes.
TEST(TerrainClock, EverySecondMatchesItsReplay)
{
    std::mt19937 rng(20240612);
    std::uniform_int_distribution<int> coordinate(0, LAST_CELL);
    for (int i = 0; i < SWEPT_SECONDS; ++i) {
        time_t second = FIRST_SECOND + (time_t)i * 7919;
        SCOPED_TRACE(::testing::Message() << "second " << second);
        std::vector<Cell> planned = plannedBoxes((unsigned)second);
        // Every fourth world puts the seeker on a box its terrain will draw.
        Cell seeker = i % 4 == 0 ? planned[i % BOX_COUNT] : Cell{coordinate(rng), coordinate(rng)};
        Cell target{coordinate(rng), coordinate(rng)};
        prepareWorld(seeker, target, (rng() & 1) != 0);
        World before;
        copyRecord(before, world);
        resetTerrainAt(second);

        World want;
        replayTerrain(want, before, (unsigned)second);
        ASSERT_TRUE(sameAsWorld(want));
        ASSERT_LE(countBoxes(world), BOX_COUNT);
        for (int c = 0; c < GRID_SIZE; ++c) {
            ASSERT_TRUE(world.walkable[0][c]) << "box at (0, " << c << ")";
            ASSERT_TRUE(world.walkable[c][0]) << "box at (" << c << ", 0)";
        }
    }
}

struct StartCase {
    time_t second;
    uint32_t boxTexture, groundTexture;
};

const StartCase STARTS[] = {
    {FIRST_SECOND, 3, 5},
    {FIRST_SECOND + 7919, 1, 2},
    {FIRST_SECOND + 2 * 7919, UINT32_MAX, 7},
};

// The first world of a program started at a second: a fresh record that
// keeps only the texture names (made before it, by the window), that
// second's terrain, then the pawns drawn after the terrain's draws.
TEST(BuildWorldAt, KeepsTheTextureNamesAndBuildsTheSecondsWorld)
{
    for (const StartCase& c : STARTS) {
        SCOPED_TRACE(::testing::Message() << "second " << c.second << ", textures " << c.boxTexture
                                          << ", " << c.groundTexture);
        // Everything but the texture names set to what a fresh record lacks.
        prepareWorld(Cell{7, 9}, Cell{3, 12}, true);
        fillTerrain(world, false);
        fillFog(world, false);
        world.boxTexture = c.boxTexture;
        world.groundTexture = c.groundTexture;
        buildWorldAt(c.second);
        EXPECT_EQ(c.boxTexture, world.boxTexture);
        EXPECT_EQ(c.groundTexture, world.groundTexture);

        World fresh;
        std::memset(&fresh, 0, sizeof fresh);
        fresh.boxTexture = c.boxTexture;
        fresh.groundTexture = c.groundTexture;
        World terrain, want;
        replayTerrain(terrain, fresh, (unsigned)c.second);
        replayPlacement(want, terrain);
        EXPECT_TRUE(sameAsWorld(want));
    }
}

}  // namespace
