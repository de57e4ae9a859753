// The lesson the page shows beside the world, driven as the page drives it:
// a refresh after every click and menu choice, on small worlds built by hand.
// Why the plan changed, the counts, each cell's bits and the route's cells.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "lesson/lesson.h"
#include "lesson/search_view.h"
#include "mouse_click.h"
#include "path/path.h"
#include "world/world.h"
#include "world_record.h"

namespace {

void startLesson()
{
    lessonRefresh(REFRESH_WORLD_STARTED);
}

// A click on the world as the page sees it: the turn step, then the refresh.
void click()
{
    clickButton(LEFT_BUTTON);
    lessonRefresh(REFRESH_NOT_A_MENU_CHOICE);
}

bool choose(int value)
{
    onMenu(value);
    return lessonRefresh(value);
}

std::vector<Cell> routeCells()
{
    std::vector<Cell> route;
    for (int i = 0, c; (c = lessonRouteCell(i)) >= 0; ++i)
        route.push_back(Cell{c / GRID_SIZE, c % GRID_SIZE});
    return route;
}

bool onRoute(Cell c)
{
    for (Cell r : routeCells())
        if (r == c)
            return true;
    return false;
}

// Cells along one row of the grid, firstZ..lastZ inclusive.
std::vector<Cell> row(int x, int firstZ, int lastZ)
{
    std::vector<Cell> cells;
    for (int z = firstZ; z <= lastZ; ++z)
        cells.push_back(Cell{x, z});
    return cells;
}

// The lesson's first world: seeker at (5, 5), target at (5, 15), fog of war
// on, so that the plan runs straight along x = 5 through the fog.
constexpr Cell SEEKER{5, 5};
constexpr Cell TARGET{5, 15};

void straightWorld()
{
    openWorld(SEEKER, TARGET, true);
}

// What a case does to the world once the lesson has started on it, and what
// the refresh after must say of the plan.
struct ReasonCase {
    const char* name;
    std::function<void()> build;
    // Crates on cells the first plan runs through, dropped after it is made.
    std::vector<Cell> cratesOnRoute;
    std::function<void()> move;
    LastStep want;
    int replans;
};

void dropCrates(const std::vector<Cell>& crates)
{
    for (Cell c : crates)
        world.walkable[c.x][c.z] = false;
}

// The seeker sent back to (4, 4) by hand, so that the plan cannot be kept,
// seeing nothing on it.
void stepBack()
{
    world.seeker = Cell{4, 4};
    revealAround(world.seeker);
    lessonRefresh(REFRESH_NOT_A_MENU_CHOICE);
}

const ReasonCase REASONS[] = {
    {"a step along open floor keeps the route", straightWorld, {}, click, ROUTE_KEPT, 0},
    {"a step past a crate in fog that stays in fog keeps the route", straightWorld, {{5, 9}}, click,
     ROUTE_KEPT, 0},
    {"a step without fog of war keeps the route",
     [] { openWorld(SEEKER, TARGET, false); }, {}, click, ROUTE_KEPT, 0},
    {"a crate on the route that the step brings into view", straightWorld, {{5, 7}}, click,
     CRATE_ON_ROUTE, 1},
    {"a replan with nothing new on the route", straightWorld, {}, stepBack, ESTIMATE_CHOSE_AGAIN, 1},
    {"a replan while a crate on the route is still in fog", straightWorld, {{5, 12}}, stepBack,
     ESTIMATE_CHOSE_AGAIN, 1},
    // A crate already in view when the plan was made was no news to the step.
    {"a replan while a crate on the route was in view before the step",
     [] {
         straightWorld();
         for (Cell c : row(SEEKER.x, 10, 12))
             world.fogged[c.x][c.z] = false;
     },
     {{5, 11}}, stepBack, ESTIMATE_CHOSE_AGAIN, 1},
    {"a crate on the route that the step brings into view, fog of war off",
     [] { openWorld(SEEKER, TARGET, false); }, {{5, 7}}, click, ESTIMATE_CHOSE_AGAIN, 1},
};

// Each case's world is checked first for what the case relies on: its crates
// lie on the first plan, and in fog unless the case cleared it.
TEST(LessonReason, EachStepSaysWhyThePlanChangedOrNot)
{
    for (const ReasonCase& c : REASONS) {
        SCOPED_TRACE(c.name);
        c.build();
        startLesson();
        for (Cell crate : c.cratesOnRoute)
            ASSERT_TRUE(onRoute(crate)) << "(" << crate.x << ", " << crate.z << ") is off the first plan";
        dropCrates(c.cratesOnRoute);
        Cell from = world.seeker;
        c.move();
        ASSERT_NE(from, world.seeker) << "the case's move moved nothing";
        EXPECT_EQ(c.want, lessonNumber(FIELD_LAST_STEP));
        EXPECT_EQ(1, lessonNumber(FIELD_STEPS_TAKEN));
        EXPECT_EQ(c.replans, lessonNumber(FIELD_REPLANS));
    }
}

struct WalkCase {
    const char* name;
    bool fogOfWar;
    std::vector<LastStep> reasons;
};

constexpr LastStep KEPT = ROUTE_KEPT;
constexpr LastStep CRATE = CRATE_ON_ROUTE;
constexpr LastStep ESTIMATE = ESTIMATE_CHOSE_AGAIN;

// A walk from (5, 5) to (5, 15) round one crate at (5, 10). With fog of war
// on, the plan runs through it until the step onto (5, 9) brings it into
// view. Beside the crate the estimate, which counts a diagonal step as 20
// where it costs 14, then picks another way round than the one planned a
// step before, with nothing new in view.
const WalkCase WALKS[] = {
    {"fog of war on", true, {KEPT, KEPT, KEPT, CRATE, ESTIMATE, KEPT, KEPT, KEPT, KEPT, KEPT}},
    {"fog of war off", false, {KEPT, KEPT, KEPT, KEPT, ESTIMATE, KEPT, KEPT, KEPT, KEPT, KEPT}},
};

TEST(LessonReason, AWalkRoundACrateSaysWhyAtEachStep)
{
    for (const WalkCase& c : WALKS) {
        SCOPED_TRACE(c.name);
        openWorld(SEEKER, TARGET, c.fogOfWar);
        world.walkable[5][10] = false;
        startLesson();
        int replans = 0;
        for (size_t i = 0; i < c.reasons.size(); ++i) {
            click();
            replans += c.reasons[i] == KEPT ? 0 : 1;
            EXPECT_EQ(c.reasons[i], lessonNumber(FIELD_LAST_STEP)) << "step " << i + 1;
            EXPECT_EQ(static_cast<int>(i + 1), lessonNumber(FIELD_STEPS_TAKEN));
            EXPECT_EQ(replans, lessonNumber(FIELD_REPLANS)) << "step " << i + 1;
        }
        EXPECT_EQ(TARGET, world.seeker);
        click();
        EXPECT_EQ(NO_STEP, lessonNumber(FIELD_LAST_STEP)) << "a click on the target";
    }
}

// A route is kept only by a route one step shorter. The seeker is sent by
// hand (fog of war off) beside the target, then back: its longer route then
// matches, cell for cell, what the route before last left past the end of
// the last one, and is still no kept route.
TEST(LessonReason, ALongerRouteIsNeverKept)
{
    openWorld(Cell{5, 12}, TARGET, false);
    startLesson();
    ASSERT_EQ(row(5, 13, 15), routeCells());
    for (Cell to : {Cell{5, 14}, Cell{5, 13}}) {
        world.seeker = to;
        lessonRefresh(REFRESH_NOT_A_MENU_CHOICE);
    }
    EXPECT_EQ(row(5, 14, 15), routeCells());
    EXPECT_EQ(ESTIMATE_CHOSE_AGAIN, lessonNumber(FIELD_LAST_STEP));
    EXPECT_EQ(2, lessonNumber(FIELD_STEPS_TAKEN));
    EXPECT_EQ(2, lessonNumber(FIELD_REPLANS));
}

// Along open floor every step keeps the route to the end, where it is empty.
TEST(LessonReason, AWalkToTheTargetKeepsItsRouteEveryStep)
{
    straightWorld();
    startLesson();
    int steps = lessonNumber(FIELD_ROUTE_STEPS);
    ASSERT_EQ(TARGET.z - SEEKER.z, steps);
    for (int i = 1; i <= steps; ++i) {
        click();
        EXPECT_EQ(ROUTE_KEPT, lessonNumber(FIELD_LAST_STEP)) << "step " << i;
        EXPECT_EQ(steps - i, lessonNumber(FIELD_ROUTE_STEPS)) << "step " << i;
    }
    EXPECT_EQ(TARGET, world.seeker);
    EXPECT_EQ(steps, lessonNumber(FIELD_STEPS_TAKEN));
    EXPECT_EQ(0, lessonNumber(FIELD_REPLANS));
}

// Two steps, the second a replan for a crate come into view: counts of 2
// and 1, and a reason left from the last step.
void walkWithAReplan()
{
    straightWorld();
    startLesson();
    dropCrates({{5, 8}});
    click();
    click();
    ASSERT_EQ(2, lessonNumber(FIELD_STEPS_TAKEN));
    ASSERT_EQ(1, lessonNumber(FIELD_REPLANS));
    ASSERT_EQ(CRATE_ON_ROUTE, lessonNumber(FIELD_LAST_STEP));
}

struct MenuCase {
    const char* name;
    int value;
    bool countsKept;
    bool newTerrain;
};

const MenuCase MENU_CASES[] = {
    {"Reset Players", MENU_RESET_PLAYERS, false, false},
    {"Reset Terrain", MENU_RESET_TERRAIN, false, true},
    {"Fog Of War", MENU_FOG_OF_WAR, true, false},
};

// Reset Players and Reset Terrain start the counts over, Fog Of War keeps
// them; no entry is a step, so none leaves a reason; only Reset Terrain says
// the terrain is new.
TEST(LessonMenu, EachEntryKeepsOrClearsTheCountsAndLeavesNoReason)
{
    for (const MenuCase& c : MENU_CASES) {
        SCOPED_TRACE(c.name);
        walkWithAReplan();
        EXPECT_EQ(c.newTerrain, choose(c.value));
        EXPECT_EQ(c.countsKept ? 2 : 0, lessonNumber(FIELD_STEPS_TAKEN));
        EXPECT_EQ(c.countsKept ? 1 : 0, lessonNumber(FIELD_REPLANS));
        EXPECT_EQ(NO_STEP, lessonNumber(FIELD_LAST_STEP));
    }
}

// After a menu choice the next click counts on from what the choice left,
// and from where the seeker then stood.
TEST(LessonMenu, TheNextStepCountsOnFromTheChoice)
{
    for (const MenuCase& c : MENU_CASES) {
        SCOPED_TRACE(c.name);
        walkWithAReplan();
        choose(c.value);
        // Whatever the choice built, open floor and no fog of war from here.
        fillTerrain(world, true);
        world.fogOfWar = false;
        world.target = Cell{world.seeker.x, world.seeker.z == LAST_CELL ? 0 : LAST_CELL};
        lessonRefresh(REFRESH_NOT_A_MENU_CHOICE);
        EXPECT_EQ(NO_STEP, lessonNumber(FIELD_LAST_STEP)) << "a refresh that nothing moved";
        click();
        EXPECT_EQ(c.countsKept ? 3 : 1, lessonNumber(FIELD_STEPS_TAKEN));
        EXPECT_EQ(c.countsKept ? 1 : 0, lessonNumber(FIELD_REPLANS));
        EXPECT_EQ(ROUTE_KEPT, lessonNumber(FIELD_LAST_STEP));
    }
}

// A click that moves nothing is no step: the counts stay and the last
// step's reason goes.
TEST(LessonClick, AClickThatMovesNothingLeavesNoReason)
{
    // On the target the search has nowhere to go.
    openWorld(Cell{5, 5}, Cell{5, 6}, true);
    startLesson();
    click();
    ASSERT_EQ((Cell{5, 6}), world.seeker);
    ASSERT_EQ(ROUTE_KEPT, lessonNumber(FIELD_LAST_STEP));
    click();
    EXPECT_EQ(NO_STEP, lessonNumber(FIELD_LAST_STEP));
    EXPECT_EQ(1, lessonNumber(FIELD_STEPS_TAKEN));
    EXPECT_EQ(0, lessonNumber(FIELD_REPLANS));

    // Walled in by crates in view, with no route at all.
    walkWithAReplan();
    Cell at = world.seeker;
    for (int x = at.x - 1; x <= at.x + 1; ++x)
        for (int z = at.z - 1; z <= at.z + 1; ++z)
            world.walkable[x][z] = x == at.x && z == at.z;
    click();
    EXPECT_EQ(at, world.seeker);
    EXPECT_EQ(NO_STEP, lessonNumber(FIELD_LAST_STEP));
    EXPECT_EQ(2, lessonNumber(FIELD_STEPS_TAKEN));
    EXPECT_EQ(1, lessonNumber(FIELD_REPLANS));
    EXPECT_EQ(0, lessonNumber(FIELD_ROUTE_REACHABLE));
}

// The route cell by cell, the next step first, and -1 past either end.
TEST(LessonRoute, CellsRunFromTheNextStepToTheTarget)
{
    straightWorld();
    startLesson();
    std::vector<Cell> want = row(SEEKER.x, SEEKER.z + 1, TARGET.z);
    EXPECT_EQ(want, routeCells());
    EXPECT_EQ(SEEKER.x * GRID_SIZE + SEEKER.z + 1, lessonRouteCell(0));
    EXPECT_EQ(-1, lessonRouteCell(-1));
    EXPECT_EQ(-1, lessonRouteCell(static_cast<int>(want.size())));
    EXPECT_EQ(-1, lessonRouteCell(GRID_SIZE * GRID_SIZE));

    // A crate in view across the row: around it, and no longer on the old row.
    click();
    world.walkable[SEEKER.x][SEEKER.z + 4] = false;
    revealAround(Cell{SEEKER.x, SEEKER.z + 3});
    lessonRefresh(REFRESH_NOT_A_MENU_CHOICE);
    EXPECT_FALSE(onRoute(Cell{SEEKER.x, SEEKER.z + 4}));
    EXPECT_EQ(TARGET, routeCells().back());
}

// A seeker on its target has an empty route, reachable at no cost.
TEST(LessonRoute, OnTheTargetTheRouteIsEmpty)
{
    openWorld(Cell{7, 7}, Cell{7, 7}, true);
    startLesson();
    EXPECT_EQ(-1, lessonRouteCell(0));
    EXPECT_EQ(1, lessonNumber(FIELD_ROUTE_REACHABLE));
    EXPECT_EQ(0, lessonNumber(FIELD_ROUTE_STEPS));
    EXPECT_EQ(0, lessonNumber(FIELD_ROUTE_COST));
    EXPECT_EQ(1, lessonNumber(FIELD_SHORTEST_REACHABLE));
    EXPECT_EQ(0, lessonNumber(FIELD_SHORTEST_STEPS));
}

struct FieldCase {
    LessonField field;
    int want;
};

// Target (11, 17) walled in by crates the fog hides: the plan runs through
// the fog, a straight row and then a diagonal, while no true route exists.
const FieldCase FIELD_CASES[] = {
    {FIELD_STEPS_TAKEN, 0},
    {FIELD_ROUTE_REACHABLE, 1},
    {FIELD_ROUTE_STEPS, 13},
    {FIELD_ROUTE_COST, 12 * STRAIGHT_STEP_COST + DIAGONAL_STEP_COST},
    {FIELD_SHORTEST_REACHABLE, 0},
    {FIELD_SHORTEST_STEPS, 0},
    {FIELD_SHORTEST_COST, 0},
    {FIELD_REPLANS, 0},
    {FIELD_LAST_STEP, NO_STEP},
    {FIELD_SEEKER_X, 10},
    {FIELD_SEEKER_Z, 4},
    {FIELD_TARGET_X, 11},
    {FIELD_TARGET_Z, 17},
    {FIELD_FOG_OF_WAR, 1},
    {FIELD_NO_ROUTE, NO_ROUTE_FOUND},
};

TEST(LessonNumber, EachFieldReadsItsOwnNumber)
{
    openWorld(Cell{10, 4}, Cell{11, 17}, true);
    for (int x = 10; x <= 12; ++x)
        for (int z = 16; z <= 18; ++z)
            world.walkable[x][z] = x == 11 && z == 17;
    startLesson();
    for (const FieldCase& c : FIELD_CASES)
        EXPECT_EQ(c.want, lessonNumber(c.field)) << "field " << c.field;
    for (int field : {-1, static_cast<int>(FIELD_COUNT), 1000})
        EXPECT_EQ(-1, lessonNumber(field)) << "field " << field;
}

// The shortest route is the true cheapest one, which the plan need not be.
TEST(LessonNumber, ShortestRouteIsCountedOnTheTrueTerrain)
{
    openWorld(Cell{5, 5}, Cell{5, 15}, true);
    for (Cell c : row(5, 8, 8))
        world.walkable[c.x][c.z] = false;
    fillFog(world, false);
    startLesson();
    EXPECT_EQ(1, lessonNumber(FIELD_SHORTEST_REACHABLE));
    EXPECT_EQ(10, lessonNumber(FIELD_SHORTEST_STEPS));
    EXPECT_EQ(8 * STRAIGHT_STEP_COST + 2 * DIAGONAL_STEP_COST, lessonNumber(FIELD_SHORTEST_COST));
}

struct CellCase {
    const char* name;
    Cell cell;
    int want;
};

// Seeker (5, 5) and target (5, 15) with fog of war on; a crate in view at
// (4, 5), one in the fog at (5, 10) on the way, and one in the fog in a far
// corner. The search closes the seeker's and the target's cells and those it
// looked at on the way; crates in view it never enters.
const CellCase CELL_CASES[] = {
    {"the seeker's cell", {5, 5}, CELL_OPEN | CELL_CLOSED},
    {"the target, on the route, in fog", {5, 15}, CELL_OPEN | CELL_FOGGED | CELL_CLOSED | CELL_ON_ROUTE},
    {"the next step", {5, 6}, CELL_OPEN | CELL_CLOSED | CELL_ON_ROUTE},
    {"a crate in view", {4, 5}, 0},
    {"a crate in fog on the route", {5, 10}, CELL_FOGGED | CELL_CLOSED | CELL_ON_ROUTE},
    {"a crate in fog far off", {19, 0}, CELL_FOGGED},
    {"open floor in view, off the route", {6, 4}, CELL_OPEN},
    {"open floor in fog far off", {0, 19}, CELL_OPEN | CELL_FOGGED},
};

TEST(LessonCell, EachCellSaysWhatHoldsForIt)
{
    straightWorld();
    world.walkable[4][5] = false;
    world.walkable[5][10] = false;
    world.walkable[19][0] = false;
    startLesson();
    for (const CellCase& c : CELL_CASES)
        EXPECT_EQ(c.want, lessonCell(c.cell.x, c.cell.z)) << c.name;
    int onRouteCount = 0;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            onRouteCount += (lessonCell(x, z) & CELL_ON_ROUTE) != 0 ? 1 : 0;
    EXPECT_EQ(lessonNumber(FIELD_ROUTE_STEPS), onRouteCount);
}

// The route's mark moves with the route: a step takes it off the cell left.
TEST(LessonCell, TheRouteMarkFollowsTheRoute)
{
    straightWorld();
    startLesson();
    click();
    EXPECT_EQ(0, lessonCell(5, 6) & CELL_ON_ROUTE);
    EXPECT_NE(0, lessonCell(5, 7) & CELL_ON_ROUTE);
}

TEST(LessonCell, OffTheGridIsMinusOne)
{
    straightWorld();
    startLesson();
    const Cell OUTSIDE[] = {{-1, 0}, {0, -1}, {GRID_SIZE, 0}, {0, GRID_SIZE}, {-1, GRID_SIZE}, {GRID_SIZE, GRID_SIZE}};
    for (Cell c : OUTSIDE)
        EXPECT_EQ(-1, lessonCell(c.x, c.z)) << c.x << ", " << c.z;
    EXPECT_NE(-1, lessonCell(0, 0));
    EXPECT_NE(-1, lessonCell(LAST_CELL, LAST_CELL));
}

}  // namespace
