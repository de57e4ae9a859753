// The ready-made lessons: each code opens, and each world shows what its
// sentence claims when the seeker walks it click by click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "lesson/lesson.h"
#include "lesson/lessons.h"
#include "lesson/world_code.h"
#include "mouse_click.h"
#include "path/path.h"
#include "world/world.h"
#include "world_record.h"

namespace {

// Longer than any walk on the grid, so that a walk that never ends shows.
constexpr int CLICK_LIMIT = 200;

const Lesson& lesson(const char* id)
{
    for (const Lesson& l : LESSONS)
        if (strcmp(l.id, id) == 0)
            return l;
    ADD_FAILURE() << "no lesson " << id;
    return LESSONS[0];
}

void openLesson(const char* id)
{
    buildWorldAt(0);
    lessonRefresh(REFRESH_WORLD_STARTED);
    const char* code = lesson(id).code;
    lessonCodeClear();
    for (const char* c = code; *c != '\0'; ++c)
        ASSERT_TRUE(lessonCodePut(*c));
    ASSERT_EQ(lessonCodeOpen(), CODE_OPENED) << id;
}

// One click and its refresh; the last-step reason it left.
int click()
{
    clickButton(LEFT_BUTTON);
    lessonRefresh(REFRESH_NOT_A_MENU_CHOICE);
    return lessonNumber(FIELD_LAST_STEP);
}

// Clicks until a click moves nothing; the reason each moving click left.
std::vector<int> walk()
{
    std::vector<int> reasons;
    for (int i = 0; i < CLICK_LIMIT; ++i) {
        Cell before = world.seeker;
        int reason = click();
        if (world.seeker == before)
            return reasons;
        reasons.push_back(reason);
    }
    ADD_FAILURE() << "the walk did not stop";
    return reasons;
}

TEST(Lessons, AreTheFourNamedOnesEachOpeningAtTheWalksStart)
{
    std::set<std::string> ids;
    for (const Lesson& l : LESSONS) {
        SCOPED_TRACE(l.id);
        ids.insert(l.id);
        EXPECT_GT(strlen(l.name), 0U);
        EXPECT_GT(strlen(l.watch), 0U);
        openLesson(l.id);
        EXPECT_EQ(lessonNumber(FIELD_STEPS_TAKEN), 0);
        EXPECT_EQ(lessonNumber(FIELD_WALK_COST), 0);
    }
    EXPECT_EQ(ids, (std::set<std::string>{"wall-in-fog", "shut-in-target", "estimate-mistake", "corner-squeeze"}));
}

// Fog on, the first plan goes through the fog; some steps on, a crate comes
// into view on the route and the seeker plans again, then reaches the target.
TEST(Lessons, WallInFogBendsTheRouteLate)
{
    openLesson("wall-in-fog");
    ASSERT_TRUE(world.fogOfWar);
    ASSERT_EQ(lessonNumber(FIELD_ROUTE_REACHABLE), 1);
    int firstCost = lessonNumber(FIELD_ROUTE_COST);
    EXPECT_LT(firstCost, lessonNumber(FIELD_SHORTEST_COST)) << "the first plan should not know the wall";
    std::vector<int> reasons = walk();
    size_t bend = 0;
    while (bend < reasons.size() && reasons[bend] != CRATE_ON_ROUTE)
        ++bend;
    ASSERT_LT(bend, reasons.size()) << "no crate came into view on the route";
    // Late: after several steps that kept the first route.
    EXPECT_GE(bend, 3U);
    for (size_t i = 0; i < bend; ++i)
        EXPECT_EQ(reasons[i], ROUTE_KEPT);
    EXPECT_EQ(world.seeker, world.target);
}

// Fog on, the seeker plans a route at first though there is none; once the
// walls around the target are all seen it finds none and stops.
TEST(Lessons, ShutInTargetIsPlannedForUntilTheWallsAreSeen)
{
    openLesson("shut-in-target");
    ASSERT_TRUE(world.fogOfWar);
    EXPECT_EQ(lessonNumber(FIELD_ROUTE_REACHABLE), 1);
    EXPECT_EQ(lessonNumber(FIELD_SHORTEST_REACHABLE), 0);
    walk();
    EXPECT_EQ(lessonNumber(FIELD_ROUTE_REACHABLE), 0);
    EXPECT_NE(world.seeker, world.target);
    for (int x = world.target.x - 1; x <= world.target.x + 1; ++x)
        for (int z = world.target.z - 1; z <= world.target.z + 1; ++z)
            if (x != world.target.x || z != world.target.z) {
                EXPECT_FALSE(world.walkable[x][z]) << x << ", " << z;
                EXPECT_FALSE(world.fogged[x][z]) << x << ", " << z;
            }
}

// Fog off, nothing new can come into view, yet the plan and the whole walk
// cost more than the truly shortest route.
TEST(Lessons, EstimateMistakeWalksDearerThanTheShortestRoute)
{
    openLesson("estimate-mistake");
    ASSERT_FALSE(world.fogOfWar);
    int shortest = lessonNumber(FIELD_SHORTEST_COST);
    ASSERT_EQ(lessonNumber(FIELD_SHORTEST_REACHABLE), 1);
    EXPECT_GT(lessonNumber(FIELD_ROUTE_COST), shortest);
    walk();
    EXPECT_EQ(world.seeker, world.target);
    EXPECT_GT(lessonNumber(FIELD_WALK_COST), shortest);
}

// The cheapest cost on the true terrain by the same moves and costs, but
// with a diagonal step allowed between two crates that meet at a corner:
// geometry alone, without the corner rule. A plain Dijkstra over the grid.
int costWithoutCornerRule(Cell from, Cell to)
{
    constexpr int UNREACHED = 1 << 30;
    std::vector<int> cost(GRID_SIZE * GRID_SIZE, UNREACHED);
    std::vector<bool> done(GRID_SIZE * GRID_SIZE, false);
    cost[from.x * GRID_SIZE + from.z] = 0;
    for (;;) {
        int best = -1;
        for (int i = 0; i < GRID_SIZE * GRID_SIZE; ++i)
            if (!done[i] && cost[i] < UNREACHED && (best < 0 || cost[i] < cost[best]))
                best = i;
        if (best < 0)
            return -1;
        if (best == to.x * GRID_SIZE + to.z)
            return cost[best];
        done[best] = true;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz) {
                int x = best / GRID_SIZE + dx;
                int z = best % GRID_SIZE + dz;
                if ((dx == 0 && dz == 0) || !insideGrid(x, z) || !world.walkable[x][z])
                    continue;
                int step = dx != 0 && dz != 0 ? DIAGONAL_STEP_COST : STRAIGHT_STEP_COST;
                cost[x * GRID_SIZE + z] = std::min(cost[x * GRID_SIZE + z], cost[best] + step);
            }
    }
}

bool squeezesBetweenCrates(Cell a, Cell b)
{
    return a.x != b.x && a.z != b.z && !world.walkable[a.x][b.z] && !world.walkable[b.x][a.z];
}

// Fog off: without the corner rule the route would be cheaper, squeezing
// between the two crates; the seeker's route and the shortest one go around.
TEST(Lessons, CornerSqueezeIsRefusedAndTheRouteGoesAround)
{
    openLesson("corner-squeeze");
    ASSERT_FALSE(world.fogOfWar);
    int shortest = lessonNumber(FIELD_SHORTEST_COST);
    int geometric = costWithoutCornerRule(world.seeker, world.target);
    ASSERT_GT(geometric, 0);
    EXPECT_LT(geometric, shortest);
    EXPECT_EQ(countBoxes(world), 2);
    Cell from = world.seeker;
    for (int i = 0, c; (c = lessonRouteCell(i)) >= 0; ++i) {
        Cell to{c / GRID_SIZE, c % GRID_SIZE};
        EXPECT_FALSE(squeezesBetweenCrates(from, to)) << "step " << i;
        from = to;
    }
    EXPECT_EQ(from, world.target);
}

}  // namespace
