// The lesson's read-outs of the search, as the page reads them: each
// estimate's numbers, rows and route against the lesson's own plan, the
// watched search at every position, the cheapest route's cells, why there is
// no route on worlds built by hand, and -1 for every argument out of range.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "lesson/lesson.h"
#include "lesson/search_view.h"
#include "path/path.h"
#include "world/world.h"
#include "world_record.h"

namespace {

constexpr int CELL_COUNT = GRID_SIZE * GRID_SIZE;
const int ESTIMATES[] = {ESTIMATE_PROGRAM, ESTIMATE_NEVER_OVER, ESTIMATE_NONE};

void startLesson()
{
    lessonRefresh(REFRESH_WORLD_STARTED);
}

Cell cellOf(int number)
{
    return Cell{number / GRID_SIZE, number % GRID_SIZE};
}

std::vector<Cell> searchRoute(int estimate)
{
    std::vector<Cell> route;
    for (int i = 0, c; (c = searchRouteCell(estimate, i)) >= 0; ++i)
        route.push_back(cellOf(c));
    return route;
}

std::vector<Cell> lessonRoute()
{
    std::vector<Cell> route;
    for (int i = 0, c; (c = lessonRouteCell(i)) >= 0; ++i)
        route.push_back(cellOf(c));
    return route;
}

// A world of crates from a picture, row x = 0 first: '#' a crate, 'S' the
// seeker, 'T' the target, anything else open floor. Rows and columns left
// out are open floor.
void buildWorld(const std::vector<const char*>& rows, bool fogOfWar)
{
    clearWorld();
    fillTerrain(world, true);
    fillFog(world, fogOfWar);
    world.fogOfWar = fogOfWar;
    for (int x = 0; x < static_cast<int>(rows.size()); ++x)
        for (int z = 0; rows[static_cast<size_t>(x)][z] != '\0'; ++z) {
            char c = rows[static_cast<size_t>(x)][z];
            world.walkable[x][z] = c != '#';
            if (c == 'S')
                world.seeker = Cell{x, z};
            if (c == 'T')
                world.target = Cell{x, z};
        }
    clearBlock(world, world.seeker);
}

void randomWorld(std::mt19937& rng)
{
    clearWorld();
    std::uniform_int_distribution<int> coordinate(0, GRID_SIZE - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    int boxes = percent(rng) / 2, fog = percent(rng);
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z) {
            world.walkable[x][z] = percent(rng) >= boxes;
            world.fogged[x][z] = percent(rng) < fog;
        }
    world.seeker = Cell{coordinate(rng), coordinate(rng)};
    world.target = Cell{coordinate(rng), coordinate(rng)};
    world.walkable[world.seeker.x][world.seeker.z] = true;
    world.walkable[world.target.x][world.target.z] = true;
    world.fogOfWar = (rng() & 1) != 0;
    clearBlock(world, world.seeker);
}

// The watched search at POSITION against the rows before it: the cells of
// the first POSITION rows closed, exactly; a cell reached but not taken open
// with the numbers of its last row; the last row's cell taken and its
// neighbours marked; nothing else reached. Position 0 holds the start alone.
void checkWatchedAt(int estimate, int position)
{
    ASSERT_EQ(position, searchWatch(estimate, position));
    int state[GRID_SIZE][GRID_SIZE] = {};
    int g[GRID_SIZE][GRID_SIZE], h[GRID_SIZE][GRID_SIZE];
    Cell parent[GRID_SIZE][GRID_SIZE];
    bool taken[GRID_SIZE][GRID_SIZE] = {}, reachedNow[GRID_SIZE][GRID_SIZE] = {};
    if (searchNumber(estimate, SEARCH_SELECTIONS) > 0) {
        Cell start{searchSelection(estimate, 0, SELECTION_X), searchSelection(estimate, 0, SELECTION_Z)};
        state[start.x][start.z] = WATCH_OPEN;
        g[start.x][start.z] = 0;
        h[start.x][start.z] = searchSelection(estimate, 0, SELECTION_H);
        parent[start.x][start.z] = Cell{-1, -1};
    }
    for (int i = 0; i < position; ++i) {
        Cell c{searchSelection(estimate, i, SELECTION_X), searchSelection(estimate, i, SELECTION_Z)};
        state[c.x][c.z] = WATCH_CLOSED;
        for (int k = 0; k < searchSelection(estimate, i, SELECTION_REACHED); ++k) {
            Cell n{searchSelectionReached(estimate, i, k, REACHED_X), searchSelectionReached(estimate, i, k, REACHED_Z)};
            state[n.x][n.z] = WATCH_OPEN;
            g[n.x][n.z] = searchSelectionReached(estimate, i, k, REACHED_G);
            h[n.x][n.z] = searchSelectionReached(estimate, i, k, REACHED_H);
            parent[n.x][n.z] = c;
            reachedNow[n.x][n.z] = i == position - 1;
        }
        taken[c.x][c.z] = i == position - 1;
    }
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z) {
            SCOPED_TRACE(::testing::Message() << "cell " << x << "," << z << " at " << position);
            ASSERT_EQ(state[x][z], searchWatchCell(x, z, WATCH_STATE));
            bool reached = state[x][z] != WATCH_NOT_REACHED;
            ASSERT_EQ(reached ? g[x][z] : -1, searchWatchCell(x, z, WATCH_G));
            ASSERT_EQ(reached ? h[x][z] : -1, searchWatchCell(x, z, WATCH_H));
            ASSERT_EQ(reached ? g[x][z] + h[x][z] : -1, searchWatchCell(x, z, WATCH_F));
            ASSERT_EQ(reached ? parent[x][z].x : -1, searchWatchCell(x, z, WATCH_PARENT_X));
            ASSERT_EQ(reached ? parent[x][z].z : -1, searchWatchCell(x, z, WATCH_PARENT_Z));
            ASSERT_EQ(taken[x][z] ? 1 : 0, searchWatchCell(x, z, WATCH_TAKEN));
            ASSERT_EQ(reachedNow[x][z] ? 1 : 0, searchWatchCell(x, z, WATCH_REACHED_NOW));
        }
}

}  // namespace

// On random worlds, fog on and off, with and without a route: the program's
// numbers and route are the lesson's plan; every estimate's closed count and
// the watched search's end are the plan's closed cells; each row's numbers
// hang together, and its parent is a cell taken before it.
TEST(SearchView, EachEstimateReadsAsItsPlanAndTheLessonsPlan)
{
    std::mt19937 rng(112233);
    constexpr int WORLDS = 300;
    int unreachable = 0;
    for (int w = 0; w < WORLDS; ++w) {
        randomWorld(rng);
        SCOPED_TRACE(::testing::Message() << "world " << w);
        startLesson();
        EXPECT_EQ(lessonNumber(FIELD_ROUTE_REACHABLE), searchNumber(ESTIMATE_PROGRAM, SEARCH_REACHABLE));
        EXPECT_EQ(lessonNumber(FIELD_ROUTE_STEPS), searchNumber(ESTIMATE_PROGRAM, SEARCH_STEPS));
        EXPECT_EQ(lessonNumber(FIELD_ROUTE_COST), searchNumber(ESTIMATE_PROGRAM, SEARCH_COST));
        EXPECT_EQ(lessonRoute(), searchRoute(ESTIMATE_PROGRAM));
        unreachable += lessonNumber(FIELD_ROUTE_REACHABLE) == 0;
        for (int e : ESTIMATES) {
            SCOPED_TRACE(::testing::Message() << "estimate " << e);
            int selections = searchNumber(e, SEARCH_SELECTIONS);
            EXPECT_EQ(static_cast<int>(searchRoute(e).size()), searchNumber(e, SEARCH_STEPS));
            bool taken[GRID_SIZE][GRID_SIZE] = {};
            for (int i = 0; i < selections; ++i) {
                int x = searchSelection(e, i, SELECTION_X), z = searchSelection(e, i, SELECTION_Z);
                int px = searchSelection(e, i, SELECTION_PARENT_X), pz = searchSelection(e, i, SELECTION_PARENT_Z);
                EXPECT_EQ(searchSelection(e, i, SELECTION_G) + searchSelection(e, i, SELECTION_H),
                          searchSelection(e, i, SELECTION_F));
                EXPECT_TRUE(i == 0 ? px == -1 && pz == -1 : taken[px][pz]) << "row " << i;
                EXPECT_FALSE(taken[x][z]) << "row " << i;
                taken[x][z] = true;
            }
            // The end of the watched search is the plan: its closed cells.
            EXPECT_EQ(selections, searchWatch(e, CELL_COUNT * 2));
            int closed = 0;
            for (int x = 0; x < GRID_SIZE; ++x)
                for (int z = 0; z < GRID_SIZE; ++z) {
                    bool shut = searchWatchCell(x, z, WATCH_STATE) == WATCH_CLOSED;
                    closed += shut;
                    if (e == ESTIMATE_PROGRAM) {
                        EXPECT_EQ(shut, (lessonCell(x, z) & CELL_CLOSED) != 0) << x << "," << z;
                    }
                }
            EXPECT_EQ(searchNumber(e, SEARCH_CLOSED), closed);
        }
        if (::testing::Test::HasFailure())
            return;
    }
    EXPECT_GT(unreachable, WORLDS / 20);
}

// Every position of one search, from the start alone to the end, and out of
// range at both ends, where the position is clamped.
TEST(SearchView, TheWatchedSearchReplaysEveryPosition)
{
    buildWorld({"", "", "    ####", "  S    #    T", "    ####"}, false);
    startLesson();
    for (int e : ESTIMATES) {
        SCOPED_TRACE(::testing::Message() << "estimate " << e);
        int selections = searchNumber(e, SEARCH_SELECTIONS);
        ASSERT_GT(selections, 10);
        for (int position = 0; position <= selections; ++position)
            checkWatchedAt(e, position);
        EXPECT_EQ(0, searchWatch(e, -3));
        EXPECT_EQ(selections, searchWatch(e, selections + 1));
    }
}

// A refresh keeps the watched estimate and leaves its search at the new
// search's end, where the closed cells are those its rows took.
TEST(SearchView, ARefreshMovesTheWatchToTheNewSearchsEnd)
{
    buildWorld({"", "", "", "  S", "", "", "", "", "", "", "", "        T"}, false);
    startLesson();
    searchWatch(ESTIMATE_NONE, 1);
    world.seeker = Cell{3, 9};
    lessonRefresh(REFRESH_NOT_A_MENU_CHOICE);
    bool taken[GRID_SIZE][GRID_SIZE] = {};
    int selections = searchNumber(ESTIMATE_NONE, SEARCH_SELECTIONS);
    ASSERT_GT(selections, 1);
    for (int i = 0; i < selections; ++i)
        taken[searchSelection(ESTIMATE_NONE, i, SELECTION_X)][searchSelection(ESTIMATE_NONE, i, SELECTION_Z)] = true;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            EXPECT_EQ(taken[x][z], searchWatchCell(x, z, WATCH_STATE) == WATCH_CLOSED) << x << "," << z;
    EXPECT_EQ(1, searchWatchCell(world.seeker.x, world.seeker.z, WATCH_TAKEN));
}

// The seeker on the target: no search, nothing to watch, the routes empty.
TEST(SearchView, OnTheTargetThereIsNothingToWatch)
{
    buildWorld({"", "", "   S"}, true);
    world.target = world.seeker;
    startLesson();
    for (int e : ESTIMATES) {
        EXPECT_EQ(0, searchNumber(e, SEARCH_SELECTIONS));
        EXPECT_EQ(1, searchNumber(e, SEARCH_REACHABLE));
        EXPECT_EQ(0, searchWatch(e, 5));
        EXPECT_EQ(-1, searchRouteCell(e, 0));
    }
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            EXPECT_EQ(WATCH_NOT_REACHED, searchWatchCell(x, z, WATCH_STATE));
    EXPECT_EQ(-1, shortestRouteCell(0));
}

// The cheapest route's cells, read out as the page reads them, form a legal
// route of the counted steps and cost.
TEST(SearchView, TheShortestRoutesCellsWalkItsCountedCost)
{
    buildWorld({"", "", "", "   S", "", "", "", "", "", "", "", "", "    T"}, false);
    startLesson();
    std::vector<Cell> route;
    for (int i = 0, c; (c = shortestRouteCell(i)) >= 0; ++i)
        route.push_back(cellOf(c));
    ASSERT_EQ(lessonNumber(FIELD_SHORTEST_STEPS), static_cast<int>(route.size()));
    ASSERT_FALSE(route.empty());
    EXPECT_EQ(world.target, route.back());
    Cell from = world.seeker;
    int cost = 0;
    for (Cell c : route) {
        EXPECT_TRUE(withinOne(from, c) && !(from == c));
        EXPECT_TRUE(world.walkable[c.x][c.z]);
        cost += (from.x == c.x || from.z == c.z) ? STRAIGHT_STEP_COST : DIAGONAL_STEP_COST;
        from = c;
    }
    EXPECT_EQ(lessonNumber(FIELD_SHORTEST_COST), cost);
}

struct NoRouteCase {
    const char* name;
    std::vector<const char*> rows;
    bool fogOfWar;
    NoRoute want;
};

// Small worlds built by hand; a quarter of the grid is 100 cells.
const NoRouteCase NO_ROUTE_CASES[] = {
    {"open floor", {"", "  S", "", "", "", "        T"}, false, NO_ROUTE_FOUND},
    {"seeker boxed in", {"", " ###", " #S#", " ###", "", "        T"}, false, NO_ROUTE_SEEKER_SHUT_IN},
    {"target boxed in", {"", "  S", "", "       ###", "       #T#", "       ###"}, false, NO_ROUTE_TARGET_SHUT_IN},
    // Crates meeting only at their corners still shut the target in.
    {"target boxed in by corners", {"", "  S", "", "        #", "       #T#", "        #"}, false,
     NO_ROUTE_TARGET_SHUT_IN},
    // Crates the seeker has not seen are no wall as far as it knows.
    {"target boxed in, in the fog", {"", "", "", "", "  S", "", "", "", "", "", "", "           ###",
      "           #T#", "           ###"},
     true, NO_ROUTE_FOUND},
    {"wall across the middle",
     {"", "   S", "", "", "", "", "", "", "", "", "####################", "", "", "", "", "        T"}, false,
     NO_ROUTE_CRATES_DIVIDE},
    // Four rows behind a wall, 80 cells, are less than a quarter.
    {"seeker in a strip of four rows", {" S", "", "", "", "####################", "", "", "        T"}, false,
     NO_ROUTE_SEEKER_SHUT_IN},
    // Five rows, 100 cells, are a quarter: the wall divides the grid.
    {"seeker in a strip of five rows", {" S", "", "", "", "", "####################", "", "", "        T"}, false,
     NO_ROUTE_CRATES_DIVIDE},
    {"target in a strip of four rows", {" T", "", "", "", "####################", "", "", "        S"}, false,
     NO_ROUTE_TARGET_SHUT_IN},
};

TEST(SearchView, NoRouteSaysWhichPawnIsShutIn)
{
    for (const NoRouteCase& c : NO_ROUTE_CASES) {
        SCOPED_TRACE(c.name);
        buildWorld(c.rows, c.fogOfWar);
        startLesson();
        EXPECT_EQ(c.want, noRouteReason());
        EXPECT_EQ(c.want, lessonNumber(FIELD_NO_ROUTE));
        EXPECT_EQ(c.want == NO_ROUTE_FOUND ? 1 : 0, lessonNumber(FIELD_ROUTE_REACHABLE));
    }
}

// Every read-out refuses what lies outside its range, after a search with
// rows to read, so that a -1 is the range's doing.
TEST(SearchView, ArgumentsOutOfRangeGiveMinusOne)
{
    buildWorld({"", "  S", "", "", "", "        T"}, false);
    startLesson();
    int selections = searchNumber(ESTIMATE_PROGRAM, SEARCH_SELECTIONS);
    int steps = searchNumber(ESTIMATE_PROGRAM, SEARCH_STEPS);
    int reached = searchSelection(ESTIMATE_PROGRAM, 0, SELECTION_REACHED);
    ASSERT_GT(selections, 1);
    ASSERT_GT(steps, 1);
    ASSERT_GT(reached, 1);
    struct Call {
        const char* name;
        int got;
    };
    const Call CALLS[] = {
        {"number, estimate below", searchNumber(-1, SEARCH_SELECTIONS)},
        {"number, estimate above", searchNumber(ESTIMATE_COUNT, SEARCH_SELECTIONS)},
        {"number, field below", searchNumber(ESTIMATE_PROGRAM, -1)},
        {"number, field above", searchNumber(ESTIMATE_PROGRAM, SEARCH_NUMBER_COUNT)},
        {"route, estimate", searchRouteCell(ESTIMATE_COUNT, 0)},
        {"route, index below", searchRouteCell(ESTIMATE_PROGRAM, -1)},
        {"route, index past the end", searchRouteCell(ESTIMATE_PROGRAM, steps)},
        {"selection, estimate", searchSelection(-1, 0, SELECTION_X)},
        {"selection, index below", searchSelection(ESTIMATE_PROGRAM, -1, SELECTION_X)},
        {"selection, index past the end", searchSelection(ESTIMATE_PROGRAM, selections, SELECTION_X)},
        {"selection, field below", searchSelection(ESTIMATE_PROGRAM, 0, -1)},
        {"selection, field above", searchSelection(ESTIMATE_PROGRAM, 0, SELECTION_FIELD_COUNT)},
        {"reached, estimate", searchSelectionReached(ESTIMATE_COUNT, 0, 0, REACHED_X)},
        {"reached, index", searchSelectionReached(ESTIMATE_PROGRAM, selections, 0, REACHED_X)},
        {"reached, k below", searchSelectionReached(ESTIMATE_PROGRAM, 0, -1, REACHED_X)},
        {"reached, k past the end", searchSelectionReached(ESTIMATE_PROGRAM, 0, reached, REACHED_X)},
        {"reached, field below", searchSelectionReached(ESTIMATE_PROGRAM, 0, 0, -1)},
        {"reached, field above", searchSelectionReached(ESTIMATE_PROGRAM, 0, 0, REACHED_FIELD_COUNT)},
        {"watch, estimate below", searchWatch(-1, 0)},
        {"watch, estimate above", searchWatch(ESTIMATE_COUNT, 0)},
        {"watched cell, x below", searchWatchCell(-1, 0, WATCH_STATE)},
        {"watched cell, x above", searchWatchCell(GRID_SIZE, 0, WATCH_STATE)},
        {"watched cell, z below", searchWatchCell(0, -1, WATCH_STATE)},
        {"watched cell, z above", searchWatchCell(0, GRID_SIZE, WATCH_STATE)},
        {"watched cell, field below", searchWatchCell(0, 0, -1)},
        {"watched cell, field above", searchWatchCell(0, 0, WATCH_FIELD_COUNT)},
        {"shortest route, index below", shortestRouteCell(-1)},
        {"shortest route, index past the end", shortestRouteCell(lessonNumber(FIELD_SHORTEST_STEPS))},
    };
    for (const Call& c : CALLS)
        EXPECT_EQ(-1, c.got) << c.name;
    // The last in range still reads.
    EXPECT_GE(searchRouteCell(ESTIMATE_PROGRAM, steps - 1), 0);
    EXPECT_GE(searchSelection(ESTIMATE_PROGRAM, selections - 1, SELECTION_X), 0);
    EXPECT_GE(searchSelectionReached(ESTIMATE_PROGRAM, 0, reached - 1, REACHED_X), 0);
    EXPECT_GE(shortestRouteCell(lessonNumber(FIELD_SHORTEST_STEPS) - 1), 0);
}
