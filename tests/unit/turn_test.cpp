// The turn step: what a press and a release do to the world and to redraw
// requests, which releases count as clicks, the reveal after a step, and walks
// through the fog.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "mouse_click.h"
#include "path/path.h"
#include "redraw_count.h"
#include "world/turn.h"
#include "world/world.h"
#include "world_record.h"

namespace {

// The right button carries the menu, yet GLUT hands it to onMouse for a click
// on the window's top row or left column, where it steps like the others. 3
// and 4 are the wheel's notches, 5 and on the extra buttons.
constexpr int WHEEL_UP = 3;
constexpr int WHEEL_DOWN = 4;
constexpr int EXTRA_BUTTON = 7;
const int BUTTONS[] = {LEFT_BUTTON, MIDDLE_BUTTON, RIGHT_BUTTON, WHEEL_UP, WHEEL_DOWN, EXTRA_BUTTON};

struct Position {
    int x, y;
};

// Inside the window, outside it on every side, and at the int limits.
const Position POSITIONS[] = {
    {0, 0}, {400, 300}, {-1, -1}, {-100000, 7}, {5, 100000}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN},
};

// Cells firstX..lastX by firstZ..lastZ, both inclusive.
struct Span {
    int firstX, lastX, firstZ, lastZ;
};

void placeBoxes(const std::vector<Span>& boxes)
{
    for (const Span& s : boxes)
        for (int x = s.firstX; x <= s.lastX; ++x)
            for (int z = s.firstZ; z <= s.lastZ; ++z)
                world.walkable[x][z] = false;
}

// An open world (world_record.h) with every other field set to something a
// step must leave alone.
void openStepWorld(Cell seeker, Cell target, bool fogOfWar)
{
    openWorld(seeker, target, fogOfWar);
    world.spinAngle = 45.0f;
    world.boxTexture = 2;
    world.groundTexture = 1;
}

Cell stepOf(Cell from, Cell to)
{
    return Cell{to.x - from.x, to.z - from.z};
}

bool anyBoxRevealed()
{
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            if (!world.walkable[x][z] && !world.fogged[x][z])
                return true;
    return false;
}

bool onBox()
{
    return !world.walkable[world.seeker.x][world.seeker.z];
}

// A press, held over repeated reports, changes nothing; the release that
// follows takes exactly the step the search plans, whatever the button and
// wherever the cursor.
TEST(OnMouse, PressDoesNothingAndReleaseTakesOneStep)
{
    for (int button : BUTTONS)
        for (const Position& at : POSITIONS) {
            SCOPED_TRACE(::testing::Message()
                         << "button " << button << " at " << at.x << "," << at.y);
            // Fog of war on, with a fogged box on the straight line, so the
            // planned step depends on the whole world record.
            openStepWorld(Cell{3, 4}, Cell{14, 11}, true);
            placeBoxes({{6, 6, 2, 9}, {4, 4, 6, 6}});
            World start;
            copyRecord(start, world);
            redrawRequests = 0;
            for (int i = 0; i < 3; ++i)
                onMouse(button, MOUSE_PRESSED, at.x, at.y);
            EXPECT_TRUE(sameAsWorld(start));
            EXPECT_EQ(0, redrawRequests);

            Cell next = findNextStep(start.seeker, start.target);
            ASSERT_NE(start.seeker, next);
            World want;
            copyRecord(want, start);
            want.seeker = next;
            clearBlock(want, next);
            onMouse(button, MOUSE_RELEASED, at.x, at.y);
            EXPECT_TRUE(sameAsWorld(want));
            EXPECT_EQ(1, redrawRequests);
        }
}

struct MouseEvent {
    int button, state;
    bool steps;
};

struct Pairing {
    const char* name;
    std::vector<MouseEvent> events;
};

constexpr int PRESS = MOUSE_PRESSED;
constexpr int RELEASE = MOUSE_RELEASED;
// The highest button X can report (255) as GLUT numbers it.
constexpr int LAST_BUTTON = 254;
constexpr int UNKNOWN_STATE = 7;

// Which releases step: only one whose press the window saw, once per press.
// Every case ends with no press pending, so the cases do not leak into each
// other.
const Pairing PAIRINGS[] = {
    {"a release alone, as after a menu choice", {{LEFT_BUTTON, RELEASE, false}}},
    {"a right release alone, as after a drag onto an entry", {{RIGHT_BUTTON, RELEASE, false}}},
    {"a click", {{LEFT_BUTTON, PRESS, false}, {LEFT_BUTTON, RELEASE, true}}},
    {"a second release after one press",
     {{MIDDLE_BUTTON, PRESS, false}, {MIDDLE_BUTTON, RELEASE, true}, {MIDDLE_BUTTON, RELEASE, false}}},
    {"a press reported again while held",
     {{LEFT_BUTTON, PRESS, false}, {LEFT_BUTTON, PRESS, false}, {LEFT_BUTTON, RELEASE, true}}},
    {"the release of another button than the one pressed",
     {{LEFT_BUTTON, PRESS, false}, {MIDDLE_BUTTON, RELEASE, false}, {LEFT_BUTTON, RELEASE, true}}},
    {"two buttons held, released in the order pressed",
     {{LEFT_BUTTON, PRESS, false},
      {MIDDLE_BUTTON, PRESS, false},
      {LEFT_BUTTON, RELEASE, true},
      {MIDDLE_BUTTON, RELEASE, true}}},
    {"two buttons held, released the other way round",
     {{LEFT_BUTTON, PRESS, false},
      {MIDDLE_BUTTON, PRESS, false},
      {MIDDLE_BUTTON, RELEASE, true},
      {LEFT_BUTTON, RELEASE, true}}},
    {"a lone release, then a click",
     {{LEFT_BUTTON, RELEASE, false}, {LEFT_BUTTON, PRESS, false}, {LEFT_BUTTON, RELEASE, true}}},
    {"wheel notches both ways",
     {{WHEEL_UP, PRESS, false},
      {WHEEL_UP, RELEASE, true},
      {WHEEL_DOWN, PRESS, false},
      {WHEEL_DOWN, RELEASE, true}}},
    {"the right button on the top row", {{RIGHT_BUTTON, PRESS, false}, {RIGHT_BUTTON, RELEASE, true}}},
    {"extra buttons up to the last X names",
     {{EXTRA_BUTTON, PRESS, false},
      {EXTRA_BUTTON, RELEASE, true},
      {LAST_BUTTON, PRESS, false},
      {LAST_BUTTON, RELEASE, true}}},
    {"buttons no toolkit names",
     {{-1, PRESS, false},
      {-1, RELEASE, false},
      {LAST_BUTTON + 1, PRESS, false},
      {LAST_BUTTON + 1, RELEASE, false},
      {INT_MIN, PRESS, false},
      {INT_MIN, RELEASE, false},
      {INT_MAX, PRESS, false},
      {INT_MAX, RELEASE, false}}},
    {"a state that is neither press nor release",
     {{LEFT_BUTTON, PRESS, false}, {LEFT_BUTTON, UNKNOWN_STATE, false}, {LEFT_BUTTON, RELEASE, true}}},
};

TEST(OnMouse, ReleaseStepsOnlyAfterItsOwnPress)
{
    for (const Pairing& c : PAIRINGS) {
        SCOPED_TRACE(c.name);
        // Far from the target on open floor, so every click has a step to take.
        openStepWorld(Cell{1, 1}, Cell{18, 18}, false);
        redrawRequests = 0;
        int steps = 0;
        for (size_t i = 0; i < c.events.size(); ++i) {
            const MouseEvent& e = c.events[i];
            SCOPED_TRACE(::testing::Message() << "event " << i);
            World want;
            copyRecord(want, world);
            if (e.steps) {
                want.seeker = findNextStep(world.seeker, world.target);
                clearBlock(want, want.seeker);
                ASSERT_NE(world.seeker, want.seeker);
                ++steps;
            }
            onMouse(e.button, e.state, 0, 0);
            EXPECT_TRUE(sameAsWorld(want));
            EXPECT_EQ(steps, redrawRequests);
        }
        // Nothing is left pending: no release of any button steps now.
        World after;
        copyRecord(after, world);
        for (int button = -1; button <= LAST_BUTTON + 1; ++button)
            onMouse(button, RELEASE, 0, 0);
        EXPECT_TRUE(sameAsWorld(after));
        EXPECT_EQ(steps, redrawRequests);
    }
}

struct StandStill {
    const char* name;
    Cell seeker, target;
    std::vector<Span> boxes;
    bool fogOfWar;
};

// Clicks that find no step: the world stays as it is and each release still
// asks for one redraw.
const StandStill STAND_STILL[] = {
    {"seeker on the target, fog off", {9, 9}, {9, 9}, {{10, 10, 8, 10}}, false},
    {"seeker on the target, fog on", {9, 9}, {9, 9}, {{10, 10, 8, 10}}, true},
    {"target walled in, fog off",
     {3, 3},
     {12, 12},
     {{11, 13, 11, 11}, {11, 11, 12, 12}, {13, 13, 12, 12}, {11, 13, 13, 13}},
     false},
    {"target walled in at the corner, fog off",
     {10, 3},
     {19, 19},
     {{18, 19, 18, 18}, {18, 18, 19, 19}},
     false},
};

TEST(OnMouse, NoRouteLeavesTheWorldAndStillRedraws)
{
    constexpr int RELEASES = 5;
    for (const StandStill& c : STAND_STILL) {
        SCOPED_TRACE(c.name);
        openStepWorld(c.seeker, c.target, c.fogOfWar);
        placeBoxes(c.boxes);
        World start;
        copyRecord(start, world);
        redrawRequests = 0;
        for (int i = 0; i < RELEASES; ++i) {
            onMouse(BUTTONS[i % 2], MOUSE_PRESSED, i, i);
            onMouse(BUTTONS[i % 2], MOUSE_RELEASED, i, i);
            EXPECT_TRUE(sameAsWorld(start)) << "release " << i;
            EXPECT_EQ(i + 1, redrawRequests);
        }
    }
}

struct EdgeStep {
    Cell from, to;
    int revealed;
};

// Steps onto edge and corner cells: only the part of the block inside the
// grid is revealed.
const EdgeStep EDGE_STEPS[] = {
    {{1, 1}, {0, 0}, 4},   {{18, 18}, {19, 19}, 4}, {{1, 18}, {0, 19}, 4}, {{18, 1}, {19, 0}, 4},
    {{1, 7}, {0, 7}, 6},   {{18, 7}, {19, 7}, 6},   {{7, 1}, {7, 0}, 6},   {{12, 18}, {12, 19}, 6},
    {{5, 5}, {6, 6}, 9},
};

TEST(OnMouse, StepOntoEdgeRevealsOnlyCellsInsideTheGrid)
{
    for (const EdgeStep& c : EDGE_STEPS) {
        SCOPED_TRACE(::testing::PrintToString(c.to));
        openStepWorld(c.from, c.to, false);
        // Nothing revealed before the step, so every cleared cell is its doing.
        fillFog(world, true);
        World want;
        copyRecord(want, world);
        want.seeker = c.to;
        clearBlock(want, c.to);

        clickButton(LEFT_BUTTON);
        EXPECT_TRUE(sameAsWorld(want));
        int revealed = 0;
        for (int x = 0; x < GRID_SIZE; ++x)
            for (int z = 0; z < GRID_SIZE; ++z)
                if (!world.fogged[x][z]) {
                    ++revealed;
                    EXPECT_TRUE(withinOne(Cell{x, z}, c.to)) << x << "," << z;
                }
        EXPECT_EQ(c.revealed, revealed);
    }
}

struct HiddenBoxes {
    const char* name;
    Cell seeker, target;
    std::vector<Span> boxes;
};

// Boxes hidden in the fog across a straight route.
const HiddenBoxes HIDDEN_BOXES[] = {
    {"one box", {2, 5}, {12, 5}, {{7, 7, 5, 5}}},
    {"short wall", {9, 1}, {9, 17}, {{8, 10, 9, 9}}},
    {"long wall", {2, 10}, {16, 10}, {{9, 9, 4, 16}}},
};

// With fog of war on the seeker heads straight at a box it cannot see; the
// step after the box comes into view next to it turns away, and the walk
// still ends on the target without ever standing on a box.
TEST(OnMouse, FogWalkBendsWhenAHiddenBoxComesIntoView)
{
    constexpr int MAX_STEPS = 60;
    for (const HiddenBoxes& c : HIDDEN_BOXES) {
        SCOPED_TRACE(c.name);
        openStepWorld(c.seeker, c.target, true);
        placeBoxes(c.boxes);
        ASSERT_FALSE(anyBoxRevealed());

        int steps = 0;
        Cell heading{0, 0};
        while (!anyBoxRevealed()) {
            ASSERT_LT(++steps, MAX_STEPS);
            Cell from = world.seeker;
            clickButton(LEFT_BUTTON);
            Cell step = stepOf(from, world.seeker);
            if (steps == 1)
                heading = step;
            ASSERT_EQ(heading, step) << "step " << steps;
            ASSERT_NE(Cell{}, step);
        }
        // The box came into view straight ahead of the seeker.
        Cell ahead{world.seeker.x + heading.x, world.seeker.z + heading.z};
        ASSERT_TRUE(insideGrid(ahead.x, ahead.z));
        EXPECT_FALSE(world.walkable[ahead.x][ahead.z]);
        EXPECT_FALSE(world.fogged[ahead.x][ahead.z]);

        // Hidden again, the boxes would not change the route: the bend below
        // is the reveal's doing.
        World seen;
        copyRecord(seen, world);
        for (int x = 0; x < GRID_SIZE; ++x)
            for (int z = 0; z < GRID_SIZE; ++z)
                if (!world.walkable[x][z])
                    world.fogged[x][z] = true;
        EXPECT_EQ(ahead, findNextStep(world.seeker, world.target));
        copyRecord(world, seen);

        Cell from = world.seeker;
        clickButton(LEFT_BUTTON);
        EXPECT_NE(heading, stepOf(from, world.seeker));
        EXPECT_NE(from, world.seeker);
        EXPECT_FALSE(onBox());

        while (world.seeker != world.target) {
            ASSERT_LT(++steps, MAX_STEPS);
            clickButton(LEFT_BUTTON);
            ASSERT_FALSE(onBox()) << ::testing::PrintToString(world.seeker);
        }
    }
}

// The fog is kept while fog of war is off: switching it on afterwards shows
// exactly the blocks the walk revealed.
TEST(OnMouse, FogSwitchedOnAfterAWalkShowsTheWalkedCells)
{
    constexpr int STEPS = 8;
    openStepWorld(Cell{2, 3}, Cell{16, 12}, false);
    placeBoxes({{7, 7, 3, 9}});
    World want;
    copyRecord(want, world);
    for (int i = 0; i < STEPS; ++i) {
        Cell from = world.seeker;
        clickButton(MIDDLE_BUTTON);
        ASSERT_TRUE(withinOne(from, world.seeker));
        ASSERT_NE(from, world.seeker);
        want.seeker = world.seeker;
        clearBlock(want, world.seeker);
    }
    onMenu(MENU_FOG_OF_WAR);
    want.fogOfWar = true;
    EXPECT_TRUE(sameAsWorld(want));
}

}  // namespace
