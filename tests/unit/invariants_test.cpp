// The world's invariants under random play: ten thousand mouse and menu events
// from a fixed seed, with every rule that must hold checked after each one.
#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <random>

#include "redraw_count.h"
#include "world/turn.h"
#include "world/world.h"
#include "world_record.h"

namespace {

// The play's own clock: every run plays the same worlds, whatever the real
// time, and each terrain reset takes the next second and so builds a new
// terrain. On the real clock, some starting seconds walled the target in for
// much of the play. 1 January 2026, 00:00:00 UTC.
constexpr time_t FIRST_CLOCK_SECOND = 1767225600;
time_t clockNow = FIRST_CLOCK_SECOND;

constexpr int EVENTS = 10000;
constexpr unsigned PLAY_SEED = 8675309;
constexpr int CURSOR_REACH = 2000;
const int INVALID_MENU_VALUES[] = {-1, 3, 4, 100, INT_MIN, INT_MAX};
// The buttons the random play uses: left, middle and right.
constexpr int BUTTON_COUNT = 3;

enum class Kind { Press, Release, Menu };

struct Event {
    Kind kind;
    int button, x, y;
    int menuValue;
};

// Mostly releases, so that the seeker walks far between resets, and presses
// of every button in between, so that some releases follow their own press and
// others come alone, as after a menu choice; the menu's entries and some
// values it never sends.
Event randomEvent(std::mt19937& rng)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<int> cursor(-CURSOR_REACH, CURSOR_REACH);
    Event e{Kind::Release, (int)(rng() % BUTTON_COUNT), cursor(rng), cursor(rng), 0};
    int roll = percent(rng);
    if (roll < 30)
        e.kind = Kind::Press;
    else if (roll < 85)
        e.kind = Kind::Release;
    else {
        e.kind = Kind::Menu;
        if (roll < 90)
            e.menuValue = MENU_RESET_PLAYERS;
        else if (roll < 92)
            e.menuValue = MENU_RESET_TERRAIN;
        else if (roll < 97)
            e.menuValue = MENU_FOG_OF_WAR;
        else
            e.menuValue = INVALID_MENU_VALUES[rng() % std::size(INVALID_MENU_VALUES)];
    }
    return e;
}

// The presses the play has made and not yet released: a release steps only
// after its own press.
bool held[BUTTON_COUNT];

void apply(const Event& e)
{
    // The menu's terrain reset as onMenu makes it, on the play's clock; the
    // world tests check that onMenu hands that entry to resetTerrain.
    if (e.kind == Kind::Menu && e.menuValue == MENU_RESET_TERRAIN)
        resetTerrainAt(clockNow++);
    else if (e.kind == Kind::Menu)
        onMenu(e.menuValue);
    else
        onMouse(e.button, e.kind == Kind::Press ? MOUSE_PRESSED : MOUSE_RELEASED, e.x, e.y);
}

// Whether event E is a release that takes a step; keeps `held` up to date.
bool isStep(const Event& e)
{
    if (e.kind == Kind::Menu)
        return false;
    bool step = e.kind == Kind::Release && held[e.button];
    held[e.button] = e.kind == Kind::Press;
    return step;
}

bool isMenu(const Event& e, int value)
{
    return e.kind == Kind::Menu && e.menuValue == value;
}

// The rules that hold at every moment after start-up, and how one event may
// change the record `prev` into the current one.
void checkAfter(const World& prev, const Event& e, bool step, int redisplaysBefore)
{
    const World& w = world;
    const bool terrainReset = isMenu(e, MENU_RESET_TERRAIN);
    const bool playersReset = isMenu(e, MENU_RESET_PLAYERS);

    ASSERT_TRUE(insideGrid(w.seeker.x, w.seeker.z)) << ::testing::PrintToString(w.seeker);
    ASSERT_TRUE(insideGrid(w.target.x, w.target.z)) << ::testing::PrintToString(w.target);
    ASSERT_TRUE(w.walkable[w.seeker.x][w.seeker.z]) << "seeker on a box";
    ASSERT_TRUE(w.walkable[w.target.x][w.target.z]) << "target on a box";
    ASSERT_TRUE(blockRevealed(w, w.seeker)) << "fog next to the seeker";
    ASSERT_LE(countBoxes(w), BOX_COUNT);
    for (int c = 0; c < GRID_SIZE; ++c) {
        ASSERT_TRUE(w.walkable[0][c]) << "box at (0, " << c << ")";
        ASSERT_TRUE(w.walkable[c][0]) << "box at (" << c << ", 0)";
    }

    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z) {
            if (!terrainReset) {
                ASSERT_FALSE(!prev.fogged[x][z] && w.fogged[x][z])
                    << "fogged again: " << x << "," << z;
                // Only the block around the seeker's new cell gets revealed.
                bool newlyRevealed = prev.fogged[x][z] && !w.fogged[x][z];
                ASSERT_FALSE(newlyRevealed && !withinOne(Cell{x, z}, w.seeker))
                    << "revealed away from the seeker: " << x << "," << z;
            }
            if (playersReset) {
                // A placement only opens the cells the pawns land on.
                bool opened = !prev.walkable[x][z] && w.walkable[x][z];
                bool pawnCell = Cell{x, z} == w.seeker || Cell{x, z} == w.target;
                ASSERT_TRUE(prev.walkable[x][z] == w.walkable[x][z] || (opened && pawnCell))
                    << "walkable changed at " << x << "," << z;
            } else if (!terrainReset) {
                ASSERT_EQ(prev.walkable[x][z], w.walkable[x][z])
                    << "walkable changed at " << x << "," << z;
            }
        }

    if (!playersReset) {
        ASSERT_EQ(prev.target, w.target);
    }
    if (step) {
        ASSERT_TRUE(withinOne(prev.seeker, w.seeker)) << "the seeker jumped";
    } else if (!playersReset) {
        ASSERT_EQ(prev.seeker, w.seeker);
    }
    ASSERT_EQ(isMenu(e, MENU_FOG_OF_WAR) ? !prev.fogOfWar : prev.fogOfWar, w.fogOfWar);
    ASSERT_EQ(prev.spinAngle, w.spinAngle);
    ASSERT_EQ(prev.boxTexture, w.boxTexture);
    ASSERT_EQ(prev.groundTexture, w.groundTexture);
    ASSERT_EQ(redisplaysBefore + (step ? 1 : 0), redrawRequests);
}

TEST(Invariants, HoldUnderRandomPlay)
{
    // Start-up: the zero-filled record, then a terrain and a placement.
    clearWorld();
    buildWorldAt(clockNow++);
    for (int x = 0; x <= 1; ++x)
        for (int z = 0; z <= 1; ++z)
            EXPECT_FALSE(world.fogged[x][z]) << "start-up patch " << x << "," << z;

    std::mt19937 rng(PLAY_SEED);
    int steps = 0, arrivals = 0;
    for (int i = 0; i < EVENTS; ++i) {
        Event e = randomEvent(rng);
        World prev;
        copyRecord(prev, world);
        int redisplaysBefore = redrawRequests;
        apply(e);
        bool step = isStep(e);
        SCOPED_TRACE(::testing::Message() << "event " << i << ": kind " << (int)e.kind
                                          << ", button " << e.button << ", menu " << e.menuValue);
        ASSERT_NO_FATAL_FAILURE(checkAfter(prev, e, step, redisplaysBefore));
        if (prev.seeker != world.seeker && step)
            ++steps;
        if (prev.seeker != prev.target && world.seeker == world.target)
            ++arrivals;
    }
    // The play must have walked and arrived, or the invariants were seldom
    // put to the test (this play steps 1,572 times).
    EXPECT_GT(steps, EVENTS / 10);
    EXPECT_GT(arrivals, 0);
}

}  // namespace
