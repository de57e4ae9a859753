// Edits, back and forward, and world codes, driven as the page drives them:
// each edit's result and effect on a small world; random runs of edits,
// steps and menu choices that must keep every rule; the history replayed
// both ways byte for byte; and codes round-tripped, damaged and forged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lesson/edit.h"
#include "lesson/history.h"
#include "lesson/lesson.h"
#include "lesson/world_code.h"
#include "lesson/world_state.h"
#include "mouse_click.h"
#include "path/path.h"
#include "world/world.h"
#include "world_record.h"

namespace {

// One seeker step as the page takes it: the left button press, then a refresh marked as no menu
// choice, so the lesson reads the world the press left behind.
void click()
{
    clickButton(LEFT_BUTTON);
    lessonRefresh(REFRESH_NOT_A_MENU_CHOICE);
}

// The menu choice goes to onMenu first, and the same value then goes to lessonRefresh, so the
// refresh knows which choice changed the world.
void choose(int value)
{
    onMenu(value);
    lessonRefresh(value);
}

// What the page reads of the lesson: every field, every cell's bits and the
// route, so that two of these compare all the page can show.
struct LessonView {
    // One entry per field, in field order from 0 to FIELD_COUNT - 1, so a test can index it by a
    // FIELD_ constant.
    std::vector<int> numbers;
    // GRID_SIZE * GRID_SIZE entries in x-major order, each being whatever bits lessonCell reports
    // for that cell.
    std::vector<int> cells;
    // Route cells encoded as x * GRID_SIZE + z, the same encoding freshRoute and rulesHold use.
    std::vector<int> route;
    bool operator==(const LessonView& o) const
    {
        // Vector equality needs the same lengths and the same order, so a route that is equal but
        // shifted still counts as different.
        return numbers == o.numbers && cells == o.cells && route == o.route;
    }
};

LessonView readLesson()
{
    LessonView v;
    for (int f = 0; f < FIELD_COUNT; ++f)
        v.numbers.push_back(lessonNumber(f));
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            v.cells.push_back(lessonCell(x, z));
    // The route has no stated length here: reading stops at the first index where lessonRouteCell
    // returns a negative value.
    for (int i = 0, c; (c = lessonRouteCell(i)) >= 0; ++i)
        v.route.push_back(c);
    return v;
}

// The whole state: the world record byte for byte and the lesson's view.
struct Moment {
    // Filled by copyRecord and compared later by sameAsWorld, so the test sees every byte of the
    // record and not only the fields it names.
    World record;
    LessonView lesson;
};

// A snapshot taken after each counted action, so the History tests can check that back and forward
// land on exactly these states.
Moment now()
{
    Moment m{};
    copyRecord(m.record, world);
    m.lesson = readLesson();
    return m;
}

::testing::AssertionResult sameMoment(const Moment& want)
{
    ::testing::AssertionResult record = sameAsWorld(want.record);
    // The record is checked first, and its failure is returned unchanged, so sameAsWorld's own
    // account of the difference is what gets reported.
    if (!record)
        return record;
    if (!(readLesson() == want.lesson))
        return ::testing::AssertionFailure() << "the lesson's numbers, cells or route differ";
    return ::testing::AssertionSuccess();
}

// The code is read one character at a time, from index 0 up to lessonCodeLength.
std::string currentCode()
{
    std::string code;
    int length = lessonCodeLength();
    for (int i = 0; i < length; ++i)
        code += static_cast<char>(lessonCodeChar(i));
    return code;
}

int openCode(const std::string& code)
{
    // The buffer is cleared first so the characters do not add onto whatever was put there before.
    // Each char goes in as unsigned char, so any byte above 127 arrives as a non-negative int.
    lessonCodeClear();
    for (char c : code)
        lessonCodePut(static_cast<unsigned char>(c));
    return lessonCodeOpen();
}

// The edits' world: seeker at (5, 5), target at (5, 15), fog on, a crate at
// (8, 8), and a second seen block around (10, 10) for the fog to cover.
constexpr Cell SEEKER{5, 5};
constexpr Cell TARGET{5, 15};
constexpr Cell CRATE{8, 8};
// SEEN lies far from the seeker, so after editWorld there is a revealed block outside the seeker's
// own, and EDIT_COVER_FOG has something to cover.
constexpr Cell SEEN{10, 10};

// The crate and the extra seen block are written straight into the record rather than through
// lessonEdit, so none of this setup goes into the history the cases later count.
void editWorld()
{
    openWorld(SEEKER, TARGET, true);
    world.walkable[CRATE.x][CRATE.z] = false;
    clearBlock(world, SEEN);
    lessonRefresh(REFRESH_WORLD_STARTED);
}

// One edit case. A null effect means the edit must leave the record, the lesson view and the back
// count exactly as they were. Otherwise effect turns the before record into the expected after
// record.
struct EditCase {
    const char* name;
    int kind;
    Cell at;
    int want;
    // What a done edit makes of the world record, worked out here.
    std::function<void(World&)> effect;
};

// Moving the seeker clears the block at its new cell, while moving the target does not, so a
// target placed in the fog stays fogged. Clearing crates and covering the fog ignore the cell,
// even one off the grid. A kind outside 0 to EDIT_KIND_COUNT - 1 must return -1.
const EditCase EDIT_CASES[] = {
    {"a crate on an open cell", EDIT_PLACE_CRATE, {9, 9}, EDIT_DONE, [](World& w) { w.walkable[9][9] = false; }},
    {"a crate on a crate", EDIT_PLACE_CRATE, CRATE, EDIT_UNCHANGED, nullptr},
    {"a crate on the seeker", EDIT_PLACE_CRATE, SEEKER, EDIT_ON_PAWN, nullptr},
    {"a crate on the target", EDIT_PLACE_CRATE, TARGET, EDIT_ON_PAWN, nullptr},
    {"a crate left of the grid", EDIT_PLACE_CRATE, {-1, 3}, EDIT_OFF_GRID, nullptr},
    {"a crate past the grid's far x", EDIT_PLACE_CRATE, {GRID_SIZE, 0}, EDIT_OFF_GRID, nullptr},
    {"a crate past the grid's far z", EDIT_PLACE_CRATE, {0, GRID_SIZE}, EDIT_OFF_GRID, nullptr},
    {"a crate removed", EDIT_REMOVE_CRATE, CRATE, EDIT_DONE, [](World& w) { w.walkable[CRATE.x][CRATE.z] = true; }},
    {"no crate to remove", EDIT_REMOVE_CRATE, {9, 9}, EDIT_UNCHANGED, nullptr},
    {"a crate removed off the grid", EDIT_REMOVE_CRATE, {3, -1}, EDIT_OFF_GRID, nullptr},
    {"the seeker moved", EDIT_MOVE_SEEKER, {15, 3}, EDIT_DONE,
     [](World& w) {
         // The expected record reveals the block around the seeker's new cell, as the lesson does
         // after a seeker move.
         w.seeker = Cell{15, 3};
         clearBlock(w, w.seeker);
     }},
    {"the seeker moved into a corner", EDIT_MOVE_SEEKER, {0, LAST_CELL}, EDIT_DONE,
     [](World& w) {
         w.seeker = Cell{0, LAST_CELL};
         clearBlock(w, w.seeker);
     }},
    {"the seeker onto the target", EDIT_MOVE_SEEKER, TARGET, EDIT_DONE,
     [](World& w) {
         w.seeker = TARGET;
         clearBlock(w, w.seeker);
     }},
    {"the seeker onto a crate", EDIT_MOVE_SEEKER, CRATE, EDIT_ON_CRATE, nullptr},
    {"the seeker onto its own cell", EDIT_MOVE_SEEKER, SEEKER, EDIT_UNCHANGED, nullptr},
    {"the seeker off the grid", EDIT_MOVE_SEEKER, {GRID_SIZE, 4}, EDIT_OFF_GRID, nullptr},
    {"the target moved, into the fog", EDIT_MOVE_TARGET, {17, 17}, EDIT_DONE,
     [](World& w) { w.target = Cell{17, 17}; }},
    {"the target onto the seeker", EDIT_MOVE_TARGET, SEEKER, EDIT_DONE, [](World& w) { w.target = SEEKER; }},
    {"the target onto a crate", EDIT_MOVE_TARGET, CRATE, EDIT_ON_CRATE, nullptr},
    {"the target onto its own cell", EDIT_MOVE_TARGET, TARGET, EDIT_UNCHANGED, nullptr},
    {"the target off the grid", EDIT_MOVE_TARGET, {-1, -1}, EDIT_OFF_GRID, nullptr},
    {"every crate cleared, the cell ignored", EDIT_CLEAR_CRATES, {-5, 99}, EDIT_DONE,
     [](World& w) { fillTerrain(w, true); }},
    {"the fog covered again, the cell ignored", EDIT_COVER_FOG, {99, -5}, EDIT_DONE,
     [](World& w) {
         // Every cell is fogged again, and then the seeker's block is revealed, so the rule that
         // the seeker's block is never fogged still holds.
         fillFog(w, true);
         clearBlock(w, w.seeker);
     }},
    {"an edit that is none", EDIT_KIND_COUNT, {1, 1}, -1, nullptr},
    {"an edit below the first", -1, {1, 1}, -1, nullptr},
};

// Each case starts from a fresh editWorld. For done edits only the record and a back count one
// higher are checked; the lesson view is not compared, since replanning may change it.
TEST(Edits, DoWhatTheySayOrRefuseAndLeaveEverythingAsItWas)
{
    for (const EditCase& c : EDIT_CASES) {
        SCOPED_TRACE(c.name);
        editWorld();
        World want;
        copyRecord(want, world);
        LessonView before = readLesson();
        int backBefore = lessonHistory(HISTORY_BACK);
        EXPECT_EQ(lessonEdit(c.kind, c.at.x, c.at.z), c.want);
        if (c.effect == nullptr) {
            EXPECT_TRUE(sameAsWorld(want));
            EXPECT_TRUE(readLesson() == before);
            EXPECT_EQ(lessonHistory(HISTORY_BACK), backBefore);
            continue;
        }
        c.effect(want);
        EXPECT_TRUE(sameAsWorld(want));
        EXPECT_EQ(lessonHistory(HISTORY_BACK), backBefore + 1);
    }
}

// A fresh world with fog on, no crates and no extra seen block: both whole-world edits find
// nothing to change, and neither counts as an action.
TEST(Edits, CoveringFogThatIsAlreadyCoveredIsNoAction)
{
    openWorld(SEEKER, TARGET, true);
    lessonRefresh(REFRESH_WORLD_STARTED);
    EXPECT_EQ(lessonEdit(EDIT_COVER_FOG, 0, 0), EDIT_UNCHANGED);
    EXPECT_EQ(lessonEdit(EDIT_CLEAR_CRATES, 0, 0), EDIT_UNCHANGED);
    EXPECT_EQ(lessonHistory(HISTORY_BACK), 0);
}

// Plans directly from the current record and encodes the cells as LessonView does, giving the
// route the lesson should be showing right now.
std::vector<int> freshRoute()
{
    Plan fresh{};
    planRoute(world.seeker, world.target, fresh);
    std::vector<int> route;
    for (int i = 0; i < fresh.steps; ++i)
        route.push_back(fresh.route[i].x * GRID_SIZE + fresh.route[i].z);
    return route;
}

bool routeHas(const std::vector<int>& route, Cell c)
{
    return std::find(route.begin(), route.end(), c.x * GRID_SIZE + c.z) != route.end();
}

// Crates dropped on the planned route: one in the fog, which the seeker does
// not know of, so the plan still runs through it; one in view, which the
// plan read straight after the edit goes around, with no refresh between.
TEST(Edits, ReplanAtOnceAndKeepTheCounts)
{
    // Both cells lie on the straight line from (5, 5) to (5, 15), which the route is asserted to
    // pass through. After two clicks, (5, 8) is near the seeker and (5, 12) is still fogged.
    constexpr Cell IN_FOG{5, 12};
    constexpr Cell IN_VIEW{5, 8};
    openWorld(SEEKER, TARGET, true);
    lessonRefresh(REFRESH_WORLD_STARTED);
    click();
    click();
    LessonView walked = readLesson();
    ASSERT_EQ(walked.numbers[FIELD_STEPS_TAKEN], 2);
    ASSERT_TRUE(routeHas(walked.route, IN_FOG));
    ASSERT_TRUE(routeHas(walked.route, IN_VIEW));
    ASSERT_EQ(lessonEdit(EDIT_PLACE_CRATE, IN_FOG.x, IN_FOG.z), EDIT_DONE);
    // This read comes straight after lessonEdit, with no lessonRefresh, so the edit must replan by
    // itself.
    EXPECT_EQ(readLesson().route, freshRoute());
    EXPECT_TRUE(routeHas(readLesson().route, IN_FOG));
    ASSERT_EQ(lessonEdit(EDIT_PLACE_CRATE, IN_VIEW.x, IN_VIEW.z), EDIT_DONE);
    EXPECT_EQ(readLesson().route, freshRoute());
    EXPECT_FALSE(routeHas(readLesson().route, IN_VIEW));
    EXPECT_EQ(lessonNumber(FIELD_ROUTE_REACHABLE), 1);
    // An edit replans without counting as a step or a replan, and it leaves the walk cost alone.
    // It does set the last step back to NO_STEP.
    EXPECT_EQ(lessonNumber(FIELD_STEPS_TAKEN), walked.numbers[FIELD_STEPS_TAKEN]);
    EXPECT_EQ(lessonNumber(FIELD_REPLANS), walked.numbers[FIELD_REPLANS]);
    EXPECT_EQ(lessonNumber(FIELD_WALK_COST), walked.numbers[FIELD_WALK_COST]);
    EXPECT_EQ(lessonNumber(FIELD_LAST_STEP), NO_STEP);
}

TEST(WalkCost, CountsTenStraightAndFourteenDiagonalAndStartsOverWithNewPlayers)
{
    // Four straight steps along z, then three corner to corner.
    openWorld(SEEKER, Cell{5, 9}, false);
    // From (5, 5) to (5, 9) is four straight steps along z. Moving the target to (8, 12) then adds
    // dx = 3 and dz = 3, so three diagonal steps. If the costs are ten and fourteen, as the test
    // name says, the total is 4 * 10 + 3 * 14 = 82.
    lessonRefresh(REFRESH_WORLD_STARTED);
    for (Cell target : {Cell{5, 9}, Cell{8, 12}}) {
        // The first target is already the world's target, so only the second one goes through an
        // edit.
        if (target != world.target) {
            ASSERT_EQ(lessonEdit(EDIT_MOVE_TARGET, target.x, target.z), EDIT_DONE);
        }
        while (world.seeker != world.target) {
            Cell from = world.seeker;
            int before = lessonNumber(FIELD_WALK_COST);
            click();
            int dx = std::abs(world.seeker.x - from.x);
            int dz = std::abs(world.seeker.z - from.z);
            // Each click must move the seeker exactly one cell, counting diagonals; dx + dz == 2
            // then means a diagonal step.
            ASSERT_EQ(std::max(dx, dz), 1);
            EXPECT_EQ(lessonNumber(FIELD_WALK_COST) - before,
                      dx + dz == 2 ? DIAGONAL_STEP_COST : STRAIGHT_STEP_COST);
        }
    }
    EXPECT_EQ(lessonNumber(FIELD_WALK_COST), 4 * STRAIGHT_STEP_COST + 3 * DIAGONAL_STEP_COST);
    // Resetting the players must start the walk cost over from zero.
    choose(MENU_RESET_PLAYERS);
    EXPECT_EQ(lessonNumber(FIELD_WALK_COST), 0);
}

// One random action of those the page offers, chosen by RNG.
void randomAction(std::mt19937& rng)
{
    // Values below EDIT_CLEAR_CRATES are passed straight to lessonEdit as edit kinds, and values
    // from there up to EDIT_KIND_COUNT are the whole-world edits. The remaining values up to 11
    // become clicks, menu choices, back and forward. The cell range -1 to GRID_SIZE includes one
    // off-grid value on each side, so refused edits come up too.
    std::uniform_int_distribution<int> action(0, 11);
    std::uniform_int_distribution<int> cell(-1, GRID_SIZE);
    std::uniform_int_distribution<int> rare(0, 9);
    int a = action(rng);
    // rare(rng) == 0 holds one time in ten. A whole-world edit on every draw would keep wiping the
    // crates and the seen cells the other actions build up.
    if (a < EDIT_CLEAR_CRATES) {
        lessonEdit(a, cell(rng), cell(rng));
    } else if (a < EDIT_KIND_COUNT) {
        // Clearing and covering everything, now and then only.
        if (rare(rng) == 0)
            lessonEdit(a, 0, 0);
    } else if (a <= 8) {
        click();
    } else if (a == 9) {
        // Fog of war or reset players, each half the time.
        choose(rare(rng) < 5 ? MENU_FOG_OF_WAR : MENU_RESET_PLAYERS);
    } else if (a == 10) {
        lessonBack();
    } else {
        lessonForward();
    }
}

::testing::AssertionResult rulesHold()
{
    // The rules: no pawn stands on a crate, and the seeker's block is revealed. The lesson's plan
    // must equal a fresh plan from the record in reachability, steps, cost and every route cell.
    // The counts must be reachable by some walk, and the captured state must pass stateSound.
    if (!world.walkable[world.seeker.x][world.seeker.z] || !world.walkable[world.target.x][world.target.z])
        return ::testing::AssertionFailure() << "a pawn stands on a crate";
    if (!blockRevealed(world, world.seeker))
        return ::testing::AssertionFailure() << "the seeker's block is fogged";
    Plan fresh{};
    planRoute(world.seeker, world.target, fresh);
    if (lessonNumber(FIELD_ROUTE_REACHABLE) != (fresh.reachable ? 1 : 0) ||
        lessonNumber(FIELD_ROUTE_STEPS) != fresh.steps || lessonNumber(FIELD_ROUTE_COST) != fresh.cost)
        return ::testing::AssertionFailure() << "the lesson's plan is not the world's";
    for (int i = 0; i < fresh.steps; ++i)
        if (lessonRouteCell(i) != fresh.route[i].x * GRID_SIZE + fresh.route[i].z)
            return ::testing::AssertionFailure() << "the lesson's route is not the world's";
    int steps = lessonNumber(FIELD_STEPS_TAKEN);
    int walk = lessonNumber(FIELD_WALK_COST);
    // Each step costs between one straight and one diagonal step, and a replan needs a step. With
    // costs of ten and fourteen, 3 steps allow a walk cost from 30 to 42 and at most 3 replans.
    if (lessonNumber(FIELD_REPLANS) > steps || walk < steps * STRAIGHT_STEP_COST ||
        walk > steps * DIAGONAL_STEP_COST)
        return ::testing::AssertionFailure() << "counts no walk can reach";
    if (!stateSound(captureState()))
        return ::testing::AssertionFailure() << "the state is not sound";
    return ::testing::AssertionSuccess();
}

// The generator and the world are both seeded from the run index, so a failing run can be repeated
// from its trace number. ASSERT stops that run at the first action that breaks a rule.
TEST(RandomRuns, KeepEveryRule)
{
    constexpr int RUNS = 20;
    constexpr int ACTIONS = 300;
    for (int run = 0; run < RUNS; ++run) {
        SCOPED_TRACE(run);
        std::mt19937 rng(run);
        buildWorldAt(run);
        lessonRefresh(REFRESH_WORLD_STARTED);
        for (int i = 0; i < ACTIONS; ++i) {
            randomAction(rng);
            ASSERT_TRUE(rulesHold()) << "after action " << i;
        }
    }
}

// Only actions that raised the back count by one are recorded, so moments[i] is the state after
// the i-th counted action, and moments[0] is the start.
TEST(History, BackAndForwardReturnEveryStateByteForByte)
{
    constexpr int ACTIONS = 150;
    std::mt19937 rng(7);
    buildWorldAt(7);
    lessonRefresh(REFRESH_WORLD_STARTED);
    std::vector<Moment> moments{now()};
    while (static_cast<int>(moments.size()) <= ACTIONS) {
        // The back count before the action is what tells whether the action counted.
        int back = lessonHistory(HISTORY_BACK);
        // Only new actions here: back and forward are what is tested.
        std::uniform_int_distribution<int> pick(0, 2);
        int p = pick(rng);
        if (p == 0)
            click();
        else if (p == 1)
            lessonEdit(EDIT_PLACE_CRATE, static_cast<int>(rng() % GRID_SIZE), static_cast<int>(rng() % GRID_SIZE));
        else
            lessonEdit(EDIT_MOVE_SEEKER, static_cast<int>(rng() % GRID_SIZE), static_cast<int>(rng() % GRID_SIZE));
        // A click that moved nothing says so in the last step, and changes
        // nothing else.
        if (lessonHistory(HISTORY_BACK) == back + 1)
            moments.push_back(now());
        else
            ASSERT_TRUE(sameAsWorld(moments.back().record)) << "no action, yet the world changed";
    }
    // This holds only while ACTIONS is no more than the history keeps; HISTORY_ACTIONS is asserted
    // elsewhere to be at least 400.
    ASSERT_EQ(lessonHistory(HISTORY_BACK), ACTIONS);
    for (int i = ACTIONS - 1; i >= 0; --i) {
        ASSERT_TRUE(lessonBack());
        ASSERT_TRUE(sameMoment(moments[i])) << "back to action " << i;
    }
    // One step back past the first action must fail and leave the start state as it was.
    EXPECT_FALSE(lessonBack());
    EXPECT_TRUE(sameMoment(moments[0]));
    for (int i = 1; i <= ACTIONS; ++i) {
        ASSERT_TRUE(lessonForward());
        ASSERT_TRUE(sameMoment(moments[i])) << "forward to action " << i;
    }
    EXPECT_FALSE(lessonForward());
    EXPECT_EQ(lessonHistory(HISTORY_FORWARD), 0);
}

TEST(History, ANewActionAfterBackDropsWhatWasForward)
{
    openWorld(SEEKER, TARGET, true);
    lessonRefresh(REFRESH_WORLD_STARTED);
    // Three clicks and two steps back leave one action behind and two ahead.
    click();
    click();
    click();
    ASSERT_TRUE(lessonBack());
    ASSERT_TRUE(lessonBack());
    EXPECT_EQ(lessonHistory(HISTORY_FORWARD), 2);
    Moment afterEdit{};
    // The new edit must discard both forward entries, and the back count becomes 1 + 1 = 2.
    ASSERT_EQ(lessonEdit(EDIT_PLACE_CRATE, 12, 12), EDIT_DONE);
    afterEdit = now();
    EXPECT_EQ(lessonHistory(HISTORY_FORWARD), 0);
    EXPECT_EQ(lessonHistory(HISTORY_BACK), 2);
    EXPECT_FALSE(lessonForward());
    EXPECT_TRUE(sameMoment(afterEdit));
}

// A click that moved nothing, a refused or empty edit, a refused code: none
// is an action.
TEST(History, WhatChangesNothingIsNoAction)
{
    // Seeker and target share a cell, so the click has nowhere to go and the crate edit there is
    // refused as on a pawn. "not a code" contains spaces, which are outside the code alphabet.
    openWorld(SEEKER, SEEKER, true);
    lessonRefresh(REFRESH_WORLD_STARTED);
    click();
    lessonEdit(EDIT_PLACE_CRATE, SEEKER.x, SEEKER.z);
    lessonEdit(EDIT_REMOVE_CRATE, 3, 3);
    openCode("not a code");
    EXPECT_EQ(lessonHistory(HISTORY_BACK), 0);
    EXPECT_EQ(lessonHistory(HISTORY_FORWARD), 0);
    // 2 is neither HISTORY_BACK nor HISTORY_FORWARD, and must return -1.
    EXPECT_EQ(lessonHistory(2), -1);
}

// The seeker starts at (0, 0) and then goes to (1, 0), (2, 0), (1, 0) and so on. Each move lands
// on a different cell, so each one is done and counted.
TEST(History, KeepsHundredsOfActionsAndDropsTheOldest)
{
    constexpr int ACTIONS = HISTORY_ACTIONS + 90;
    static_assert(HISTORY_ACTIONS >= 400, "the page promises 400 actions back");
    openWorld(Cell{0, 0}, Cell{LAST_CELL, LAST_CELL}, true);
    lessonRefresh(REFRESH_WORLD_STARTED);
    std::vector<Moment> moments{now()};
    for (int i = 0; i < ACTIONS; ++i) {
        // The seeker to and fro along the bottom row, each move an action.
        ASSERT_EQ(lessonEdit(EDIT_MOVE_SEEKER, 1 + i % 2, 0), EDIT_DONE);
        moments.push_back(now());
    }
    // With ACTIONS = HISTORY_ACTIONS + 90, the 90 oldest actions must have been dropped. Going
    // back as far as possible therefore lands on moments[90], not moments[0].
    ASSERT_EQ(lessonHistory(HISTORY_BACK), HISTORY_ACTIONS);
    for (int i = 0; i < HISTORY_ACTIONS; ++i)
        ASSERT_TRUE(lessonBack());
    EXPECT_FALSE(lessonBack());
    EXPECT_TRUE(sameMoment(moments[ACTIONS - HISTORY_ACTIONS]));
    EXPECT_EQ(lessonHistory(HISTORY_FORWARD), HISTORY_ACTIONS);
}

// A random state the lesson can reach: crates, pawns, fog switch and seen
// cells at random, then counts a walk could have.
void randomState(std::mt19937& rng)
{
    // The crate and seen percentages are drawn once per state, and then each cell is drawn against
    // them, so states range from empty to almost full.
    std::uniform_int_distribution<int> coordinate(0, LAST_CELL);
    std::uniform_int_distribution<int> percent(0, 99);
    int crates = percent(rng);
    int seen = percent(rng);
    clearWorld();
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z) {
            world.walkable[x][z] = percent(rng) >= crates;
            world.fogged[x][z] = percent(rng) >= seen;
        }
    world.seeker = Cell{coordinate(rng), coordinate(rng)};
    world.target = Cell{coordinate(rng), coordinate(rng)};
    // The pawns' cells are made walkable and the seeker's surroundings revealed afterwards, so the
    // random grid still keeps the rules that rulesHold checks.
    world.walkable[world.seeker.x][world.seeker.z] = true;
    world.walkable[world.target.x][world.target.z] = true;
    world.fogOfWar = percent(rng) < 50;
    revealAround(world.seeker);
    // Counts from small to the limit, the long ones being the longest codes.
    std::uniform_int_distribution<int> digits(0, 8);
    // A shift of 3 * digits gives steps below 1, 8, 64, up to 2^24. For example, digits 2 gives
    // steps from 0 to 63, and digits 0 always gives steps = 0 since rng() % 1 is zero.
    int32_t steps = static_cast<int32_t>(rng() % (1U << (digits(rng) * 3)));
    steps = std::min(steps, STEP_LIMIT);
    int32_t replans = steps == 0 ? 0 : static_cast<int32_t>(rng() % static_cast<uint32_t>(steps + 1));
    int32_t diagonals = steps == 0 ? 0 : static_cast<int32_t>(rng() % static_cast<uint32_t>(steps + 1));
    // Each diagonal adds the difference between the two costs to the all-straight cost. So walk
    // stays between steps * STRAIGHT_STEP_COST and steps * DIAGONAL_STEP_COST, since diagonals is
    // at most steps.
    int32_t walk = steps * STRAIGHT_STEP_COST + diagonals * (DIAGONAL_STEP_COST - STRAIGHT_STEP_COST);
    lessonSet(LessonCounts{steps, replans, walk, NO_STEP});
}

// Each random state must encode to at most 200 characters from the 64-character alphabet. It must
// open over an unrelated world, restore the record and lesson view exactly, and encode back to the
// same code.
TEST(WorldCodes, RoundTripRandomStatesExactly)
{
    constexpr int STATES = 500;
    // Short enough for a chat message or a QR code.
    constexpr int LONGEST_FIT = 200;
    std::mt19937 rng(29);
    for (int i = 0; i < STATES; ++i) {
        SCOPED_TRACE(i);
        randomState(rng);
        Moment want = now();
        std::string code = currentCode();
        ASSERT_LE(code.size(), static_cast<size_t>(LONGEST_FIT));
        for (char c : code)
            ASSERT_TRUE(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') << code;
        // Another world altogether, then the code.
        buildWorldAt(i);
        lessonRefresh(REFRESH_WORLD_STARTED);
        ASSERT_EQ(openCode(code), CODE_OPENED) << code;
        EXPECT_TRUE(sameMoment(want));
        EXPECT_EQ(currentCode(), code);
        // Opening is one action, back to the world before.
        EXPECT_EQ(lessonHistory(HISTORY_BACK), 1);
    }
}

// Every code shortened, every character changed to each other one (and to
// characters outside the alphabet) and every character left out: each is
// refused or, if opened, a sound state. The check catches every change of
// one character (six bits at most, a burst well inside CRC-32's 32) and each
// code has one spelling, so none opens.
TEST(WorldCodes, RefuseEveryTruncationAndEveryChangedCharacter)
{
    // The 64 alphabet characters, plus '=', '+', '/', '.' and space, which lie outside it.
    const std::string others = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_=+/. ";
    std::mt19937 rng(3);
    int tried = 0;
    int opened = 0;
    for (int i = 0; i < 8; ++i) {
        randomState(rng);
        std::string code = currentCode();
        std::vector<std::string> variants;
        // For each position n there are three kinds of variant: the first n characters, the code
        // with character n left out, and character n replaced by each other character in others.
        for (size_t n = 0; n < code.size(); ++n) {
            variants.push_back(code.substr(0, n));
            variants.push_back(code.substr(0, n) + code.substr(n + 1));
            for (char c : others)
                if (c != code[n])
                    variants.push_back(code.substr(0, n) + c + code.substr(n + 1));
        }
        for (const std::string& v : variants) {
            WorldState read{};
            // decodeState is called directly, so none of these variants touches the world, the
            // buffer or the history. A state is only checked for soundness when the decoder
            // reports it opened.
            CodeResult result = decodeState(v.data(), static_cast<int>(v.size()), read);
            ++tried;
            if (result == CODE_OPENED) {
                ++opened;
                EXPECT_TRUE(stateSound(read)) << v;
            }
        }
    }
    EXPECT_EQ(opened, 0) << "of " << tried;
    ::testing::Test::RecordProperty("variants", tried);
}

// The code's layout written out here, independently: the version, the
// pawns, the flags, the cell bits, the counts in 7-bit groups and CRC-32,
// then six bits a character. Forged codes come from it.
uint32_t referenceCrc(const std::vector<uint8_t>& bytes)
{
    // The common reflected CRC-32: start from all ones, use polynomial 0xedb88320, invert at the
    // end. 0U - (crc & 1) is all ones when the low bit is set and zero otherwise, so the
    // polynomial is XORed in only then.
    uint32_t crc = 0xffffffff;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320 & (0U - (crc & 1)));
    }
    return ~crc;
}

std::string referenceCode(std::vector<uint8_t> bytes)
{
    // The check goes on low byte first, after the data bytes it covers.
    uint32_t crc = referenceCrc(bytes);
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // Bytes are read most significant bit first, six bits to a character, and the last character
    // is padded with zero bits. For example, 3 bytes make exactly 4 characters, while 4 bytes make
    // 6 characters with 4 spare bits.
    for (size_t bit = 0; bit < bytes.size() * 8; bit += 6) {
        int value = 0;
        for (size_t k = bit; k < bit + 6; ++k) {
            int b = k < bytes.size() * 8 ? (bytes[k / 8] >> (7 - k % 8)) & 1 : 0;
            value = value * 2 + b;
        }
        out += alphabet[value];
    }
    return out;
}

// Low seven bits first, with the high bit set on every group but the last. For example, 300
// becomes 0xAC, then 0x02, and any value below 0x80 is a single byte.
void putGroups(std::vector<uint8_t>& bytes, uint32_t v)
{
    while (v >= 0x80) {
        bytes.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    bytes.push_back(static_cast<uint8_t>(v));
}

// The bytes before the check for the current world and counts.
std::vector<uint8_t> layoutOfWorld(uint8_t version, uint8_t flags)
{
    // Six header bytes: the version, seeker x and z, target x and z, and the flags. Callers pass
    // fog of war as flag bit 0.
    std::vector<uint8_t> bytes{version,
                               static_cast<uint8_t>(world.seeker.x),
                               static_cast<uint8_t>(world.seeker.z),
                               static_cast<uint8_t>(world.target.x),
                               static_cast<uint8_t>(world.target.z),
                               flags};
    // Two bit layers, crates first and then fog. Cell i = x * GRID_SIZE + z sits in byte i / 8 at
    // bit i % 8, lowest bit first, which is the opposite order to the one referenceCode reads bits
    // out in.
    for (int layer = 0; layer < 2; ++layer)
        for (int byte = 0; byte < (GRID_SIZE * GRID_SIZE + 7) / 8; ++byte) {
            uint8_t b = 0;
            for (int k = 0; k < 8; ++k) {
                int i = byte * 8 + k;
                bool on = layer == 0 ? !world.walkable[i / GRID_SIZE][i % GRID_SIZE]
                                     : world.fogged[i / GRID_SIZE][i % GRID_SIZE];
                b = static_cast<uint8_t>(b | (on ? 1U << k : 0U));
            }
            bytes.push_back(b);
        }
    // Only the three counts are written; the last step is not part of the layout.
    putGroups(bytes, static_cast<uint32_t>(lessonNumber(FIELD_STEPS_TAKEN)));
    putGroups(bytes, static_cast<uint32_t>(lessonNumber(FIELD_REPLANS)));
    putGroups(bytes, static_cast<uint32_t>(lessonNumber(FIELD_WALK_COST)));
    return bytes;
}

TEST(WorldCodes, FollowTheLayoutWrittenOutHere)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 50; ++i) {
        randomState(rng);
        // Version 1, with the flag byte set only from fogOfWar.
        EXPECT_EQ(currentCode(), referenceCode(layoutOfWorld(1, world.fogOfWar ? 1 : 0)));
    }
}

// The state a forged code starts from: sound, with a walk in its counts.
void forgeryBase()
{
    // The crate is placed straight into the record. The counts 3, 1 and 34 are a walk that can
    // happen: with costs of ten and fourteen, 34 = 3 * 10 + 4, which is one diagonal among three
    // steps.
    openWorld(SEEKER, TARGET, true);
    world.walkable[CRATE.x][CRATE.z] = false;
    lessonRefresh(REFRESH_WORLD_STARTED);
    lessonSet(LessonCounts{3, 1, 34, NO_STEP});
}

struct ForgedCase {
    const char* name;
    std::function<std::string()> code;
    int want;
};

// The change is applied after the base state is set up, and the reference encoder then adds a
// correct check. So the only thing that can stop the code is the decoder's reading of the state
// itself.
std::string withWorld(const std::function<void()>& change)
{
    forgeryBase();
    change();
    return referenceCode(layoutOfWorld(1, world.fogOfWar ? 1 : 0));
}

std::string withCounts(int32_t steps, int32_t replans, int32_t walk)
{
    forgeryBase();
    lessonSet(LessonCounts{steps, replans, walk, NO_STEP});
    // The flag byte is fixed at 1, the same flag the base world's fog gives in withWorld.
    return referenceCode(layoutOfWorld(1, 1));
}

std::string withBytes(const std::function<void(std::vector<uint8_t>&)>& change)
{
    forgeryBase();
    // The raw bytes are changed before the check is computed, so the check matches and only the
    // layout is wrong.
    std::vector<uint8_t> bytes = layoutOfWorld(1, 1);
    change(bytes);
    return referenceCode(bytes);
}

const ForgedCase FORGED[] = {
    {"nothing", [] { return std::string(); }, CODE_EMPTY},
    {"padding as other alphabets write it", [] { return withWorld([] {}) + "="; }, CODE_MALFORMED},
    {"the other alphabet's characters", [] { return std::string("AQ+/AQ+/"); }, CODE_MALFORMED},
    {"one character: no whole byte", [] { return std::string("A"); }, CODE_MALFORMED},
    // The base code's last character carries four bits and two spare ones.
    {"spare bits set in the last character",
     [] {
         const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
         std::string c = withWorld([] {});
         // XOR with 1 flips the lowest of the six bits, which is one of the two spare bits here.
         c.back() = alphabet[alphabet.find(c.back()) ^ 1U];
         return c;
     },
     CODE_MALFORMED},
    // Cut after whole bytes: a cut elsewhere leaves data in spare bits.
    {"a code's first half", [] { return withWorld([] {}).substr(0, 76); }, CODE_DAMAGED},
    {"a check of the wrong bytes", [] { std::string c = withWorld([] {}); return c.substr(0, 40) + c.substr(44); },
     CODE_DAMAGED},
    {"too long for any code", [] { return std::string(240, 'A'); }, CODE_MALFORMED},
    {"an unknown version", [] { return withBytes([](std::vector<uint8_t>& b) { b[0] = 2; }); }, CODE_MALFORMED},
    {"an unknown flag", [] { return withBytes([](std::vector<uint8_t>& b) { b[5] |= 2; }); }, CODE_MALFORMED},
    {"a byte after the counts", [] { return withBytes([](std::vector<uint8_t>& b) { b.push_back(0); }); },
     CODE_MALFORMED},
    {"a count cut short", [] { return withBytes([](std::vector<uint8_t>& b) { b.pop_back(); }); },
     CODE_MALFORMED},
    {"a count spelt with a spare group",
     [] {
         // The last byte is the walk count 34, a single group. Setting its high bit and appending
         // a zero group keeps the value 34 but gives the code a second spelling.
         return withBytes([](std::vector<uint8_t>& b) {
             b.back() |= 0x80;
             b.push_back(0);
         });
     },
     CODE_MALFORMED},
    {"a count past 31 bits",
     [] {
         return withBytes([](std::vector<uint8_t>& b) {
             // The walk count is replaced with 0x80000000, which needs 32 bits and so five groups.
             b.pop_back();
             putGroups(b, 0x80000000U);
         });
     },
     CODE_MALFORMED},
    {"the seeker off the grid", [] { return withWorld([] { world.seeker.x = GRID_SIZE; }); }, CODE_IMPOSSIBLE},
    {"the target off the grid", [] { return withWorld([] { world.target.z = 200; }); }, CODE_IMPOSSIBLE},
    {"the seeker on a crate",
     [] { return withWorld([] { world.walkable[SEEKER.x][SEEKER.z] = false; }); }, CODE_IMPOSSIBLE},
    {"the target on a crate",
     [] { return withWorld([] { world.walkable[TARGET.x][TARGET.z] = false; }); }, CODE_IMPOSSIBLE},
    {"a cell by the seeker in fog", [] { return withWorld([] { world.fogged[4][6] = true; }); }, CODE_IMPOSSIBLE},
    {"more replans than steps", [] { return withCounts(3, 4, 30); }, CODE_IMPOSSIBLE},
    {"a walk cheaper than its steps", [] { return withCounts(3, 0, 29); }, CODE_IMPOSSIBLE},
    {"a walk dearer than its steps", [] { return withCounts(3, 0, 43); }, CODE_IMPOSSIBLE},
    {"more steps than are counted", [] { return withCounts(STEP_LIMIT + 1, 0, (STEP_LIMIT + 1) * 10); },
     CODE_IMPOSSIBLE},
    {"the most steps that are counted", [] { return withCounts(STEP_LIMIT, 1, STEP_LIMIT * 14); }, CODE_OPENED},
    {"the base state itself", [] { return withWorld([] {}); }, CODE_OPENED},
};

TEST(WorldCodes, RefusedCodesSayWhyAndLeaveTheWorldUntouched)
{
    for (const ForgedCase& c : FORGED) {
        SCOPED_TRACE(c.name);
        std::string code = c.code();
        // The code is built before the world is rebuilt, because every forging helper rewrites the
        // world through forgeryBase. The click leaves a step taken before the open, which a
        // refused open must keep.
        buildWorldAt(1);
        lessonRefresh(REFRESH_WORLD_STARTED);
        click();
        Moment before = now();
        int back = lessonHistory(HISTORY_BACK);
        EXPECT_EQ(openCode(code), c.want) << code;
        // An opened code is only checked for its result; the refused ones must leave the state and
        // both history counts unchanged.
        if (c.want == CODE_OPENED)
            continue;
        EXPECT_TRUE(sameMoment(before));
        EXPECT_EQ(lessonHistory(HISTORY_BACK), back);
        EXPECT_EQ(lessonHistory(HISTORY_FORWARD), 0);
    }
}

TEST(WorldCodes, TheBufferReadsAndFillsAsTheContractSays)
{
    openWorld(SEEKER, TARGET, true);
    lessonRefresh(REFRESH_WORLD_STARTED);
    int length = lessonCodeLength();
    ASSERT_GT(length, 0);
    // Both indexes just outside 0 to length - 1 return -1, and so does index 0 of a cleared
    // buffer.
    EXPECT_EQ(lessonCodeChar(-1), -1);
    EXPECT_EQ(lessonCodeChar(length), -1);
    lessonCodeClear();
    EXPECT_EQ(lessonCodeChar(0), -1);
    // Exactly CODE_CAPACITY characters fit, and the next put must report false. A buffer full of
    // 'A' is longer than any code can be, so opening it is malformed.
    for (int i = 0; i < CODE_CAPACITY; ++i)
        ASSERT_TRUE(lessonCodePut('A'));
    EXPECT_FALSE(lessonCodePut('A'));
    EXPECT_EQ(lessonCodeOpen(), CODE_MALFORMED);
    // A character past ASCII whose low byte is in the alphabet.
    std::string code = currentCode();
    lessonCodeClear();
    for (size_t i = 0; i < code.size(); ++i)
        lessonCodePut(i == 3 ? 0x100 + code[i] : code[i]);
    EXPECT_EQ(lessonCodeOpen(), CODE_MALFORMED);
}

}  // namespace
