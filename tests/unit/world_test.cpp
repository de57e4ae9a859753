// The world rules on the real clock: the fog reveal, the generator, both random
// resets and the menu, each checked against a replay that recomputes every
// draw's effect on the whole record.
#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <vector>

#include "world/clock.h"
#include "world/random.h"
#include "world/world.h"
#include "world_record.h"
#include "world_replay.h"

namespace {

constexpr int DRAW_VALUES = RANDOM_MAX + 1;
// resetTerrain seeds from the clock; a replay is valid only when the second
// did not turn during the call. Twenty turns in a row would mean a stalled
// machine, not bad luck.
constexpr int SECOND_ATTEMPTS = 20;
// Upper end of the search for a seed whose draw has a wanted value; each seed
// hits a given value with chance 1/32768.
constexpr unsigned SEED_SEARCH_LIMIT = 10000000;

// A record with every field distinct from zero, so that a reset that clears or
// forgets a field shows.
void distinctiveWorld()
{
    clearWorld();
    world.seeker = Cell{4, 13};
    world.target = Cell{16, 2};
    world.spinAngle = 123.0f;
    world.fogOfWar = true;
    world.boxTexture = 7;
    world.groundTexture = 11;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z) {
            world.walkable[x][z] = (x * 7 + z * 3) % 5 != 0;
            world.fogged[x][z] = (x + 2 * z) % 3 != 0;
        }
}

// Runs body, which calls resetTerrain, until the clock shows one second both
// before and after it; that second is the seed the reset used.
template <typename Body>
bool withinOneSecond(time_t& second, Body body)
{
    for (int attempt = 0; attempt < SECOND_ATTEMPTS; ++attempt) {
        time_t before = clockSeconds();
        body(before);
        if (clockSeconds() == before) {
            second = before;
            return true;
        }
    }
    return false;
}

// --- the fog reveal ---------------------------------------------------------

// The cell and the rows and columns of the block it reveals.
struct RevealCase {
    Cell cell;
    int firstX, lastX, firstZ, lastZ;
};

const RevealCase REVEAL_CASES[] = {
    {{0, 0}, 0, 1, 0, 1},
    {{19, 19}, 18, 19, 18, 19},
    {{0, 19}, 0, 1, 18, 19},
    {{19, 0}, 18, 19, 0, 1},
    {{0, 7}, 0, 1, 6, 8},
    {{19, 7}, 18, 19, 6, 8},
    {{7, 0}, 6, 8, 0, 1},
    {{12, 19}, 11, 13, 18, 19},
    {{9, 12}, 8, 10, 11, 13},
};

TEST(RevealAround, ClearsExactlyTheClippedBlock)
{
    for (const RevealCase& c : REVEAL_CASES) {
        SCOPED_TRACE(::testing::PrintToString(c.cell));
        distinctiveWorld();
        fillFog(world, true);
        // A far cell already revealed must stay so.
        world.fogged[c.cell.x < 10 ? 15 : 4][c.cell.z < 10 ? 15 : 4] = false;
        World want;
        copyRecord(want, world);
        for (int x = c.firstX; x <= c.lastX; ++x)
            for (int z = c.firstZ; z <= c.lastZ; ++z)
                want.fogged[x][z] = false;

        revealAround(c.cell);
        EXPECT_TRUE(sameAsWorld(want));
    }
}

// --- the generator ------------------------------------------------------------

TEST(Generator, DrawsCoverExactlyZeroTo32767)
{
    // About four times the draws needed on average to meet every value.
    constexpr int DRAWS = 1500000;
    std::vector<bool> seen(DRAW_VALUES, false);
    int distinct = 0;
    for (unsigned seed : {0u, 1u, 0xFFFFFFFFu}) {
        seedRandom(seed);
        for (int i = 0; i < DRAWS / 3; ++i) {
            int r = drawRandom();
            ASSERT_GE(r, 0);
            ASSERT_LE(r, RANDOM_MAX);
            if (!seen[r]) {
                seen[r] = true;
                ++distinct;
            }
        }
    }
    EXPECT_EQ(DRAW_VALUES, distinct);
}

TEST(Generator, SameSeedRepeatsTheSequence)
{
    constexpr int DRAWS = 1000;
    for (unsigned seed : {0u, 1u, 12345u, 1700000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(seed);
        std::vector<int> first;
        seedRandom(seed);
        for (int i = 0; i < DRAWS; ++i)
            first.push_back(drawRandom());
        // Reseeding in the middle of a sequence starts it over.
        seedRandom(seed);
        for (int i = 0; i < DRAWS; ++i)
            ASSERT_EQ(first[i], drawRandom()) << "draw " << i;
        seedRandom(seed + 1);
        std::vector<int> other;
        for (int i = 0; i < DRAWS; ++i)
            other.push_back(drawRandom());
        EXPECT_NE(first, other);
    }
}

// A different generator gives different worlds for the same second.
TEST(Generator, KnownSeedsGiveTheirPinnedDraws)
{
    struct Pinned {
        unsigned seed;
        int draws[5];
    };
    const Pinned PINNED[] = {
        {1, {16838, 5758, 10113, 17515, 31051}},
        {20240612, {16878, 9546, 14332, 12248, 26534}},
    };
    for (const Pinned& p : PINNED) {
        seedRandom(p.seed);
        for (int want : p.draws)
            EXPECT_EQ(want, drawRandom()) << "seed " << p.seed;
    }
}

// --- the coordinate rules -----------------------------------------------------

struct RuleCase {
    int draw;
    int pawn, box;
};

// The edge draws, and the draw where each rule first leaves coordinate 1.
const RuleCase RULE_CASES[] = {
    {0, 1, 1},
    {1725, 1, 2},
    {1821, 2, 2},
    {32766, 18, 19},
    {32767, 19, 19},
};

// The replays rest on these two functions; pin them to the rules' values.
TEST(CoordinateRules, ReplayRulesGiveTheRuleValues)
{
    for (const RuleCase& c : RULE_CASES) {
        EXPECT_EQ(c.pawn, pawnRule(c.draw)) << "draw " << c.draw;
        EXPECT_EQ(c.box, boxRule(c.draw)) << "draw " << c.draw;
    }
    for (int r = 0; r < RANDOM_MAX; ++r) {
        ASSERT_EQ(1 + 18 * r / RANDOM_MAX, pawnRule(r)) << "draw " << r;
        ASSERT_EQ(1 + 19 * r / RANDOM_MAX, boxRule(r)) << "draw " << r;
    }
}

// resetPlayers draws its four coordinates from the running sequence, so a
// seed whose k-th draw is the wanted value puts that value on the k-th
// coordinate.
TEST(CoordinateRules, PawnRuleAtEdgeDraws)
{
    const int EDGE_DRAWS[] = {0, 32766, 32767};
    for (int r : EDGE_DRAWS) {
        int wantCoordinate = 0;
        for (const RuleCase& c : RULE_CASES)
            if (c.draw == r)
                wantCoordinate = c.pawn;
        for (int slot = 0; slot < 4; ++slot) {
            SCOPED_TRACE(::testing::Message() << "draw " << r << " in slot " << slot);
            unsigned seed = 1;
            for (;; ++seed) {
                ASSERT_LT(seed, SEED_SEARCH_LIMIT);
                seedRandom(seed);
                for (int skip = 0; skip < slot; ++skip)
                    drawRandom();
                if (drawRandom() == r)
                    break;
            }
            distinctiveWorld();
            World before;
            copyRecord(before, world);
            seedRandom(seed);
            resetPlayers();
            const int placed[4] = {world.seeker.x, world.seeker.z, world.target.x, world.target.z};
            EXPECT_EQ(wantCoordinate, placed[slot]);

            World want;
            seedRandom(seed);
            replayPlacement(want, before);
            EXPECT_TRUE(sameAsWorld(want));
        }
    }
}

// --- the resets ---------------------------------------------------------------

TEST(ResetTerrain, ReplaysTheClockSecondAndThenThePawnDraws)
{
    World before, afterTerrain, afterPlayers;
    int nextDraw = 0;
    time_t second = 0;
    ASSERT_TRUE(withinOneSecond(second, [&](time_t now) {
        std::vector<Cell> boxes = plannedBoxes((unsigned)now);
        distinctiveWorld();
        world.seeker = boxes[0];
        world.target = boxes[1];
        copyRecord(before, world);
        resetTerrain();
        copyRecord(afterTerrain, world);
        resetPlayers();
        copyRecord(afterPlayers, world);
        nextDraw = drawRandom();
    }));

    World want;
    replayTerrain(want, before, (unsigned)second);
    EXPECT_TRUE(sameRecord(want, afterTerrain));
    // The pawns stood where this second's draws put boxes; those boxes are gone.
    EXPECT_TRUE(afterTerrain.walkable[before.seeker.x][before.seeker.z]);
    EXPECT_TRUE(afterTerrain.walkable[before.target.x][before.target.z]);
    EXPECT_LE(countBoxes(afterTerrain), BOX_COUNT);

    // The generator is left after exactly 300 draws: the pawns take the next
    // four and nothing more.
    replayPlacement(want, afterTerrain);
    EXPECT_TRUE(sameRecord(want, afterPlayers));
    EXPECT_EQ(drawRandom(), nextDraw);
}

TEST(ResetTerrain, TwoResetsInOneSecondAgree)
{
    World first, second;
    time_t unused = 0;
    ASSERT_TRUE(withinOneSecond(unused, [&](time_t) {
        distinctiveWorld();
        resetTerrain();
        copyRecord(first, world);
        // Scribble over what the reset owns; the second reset must rebuild
        // all of it.
        fillFog(world, false);
        fillTerrain(world, false);
        resetTerrain();
        copyRecord(second, world);
    }));
    EXPECT_TRUE(sameRecord(first, second));
}

// Every cell a box, fog everywhere but the start-up patch: every placement
// lands on a box and shows the block it reveals against the fog.
TEST(ResetPlayers, ContinuesTheSequenceAndKeepsEarlierReveals)
{
    constexpr int PLACEMENTS = 4;
    constexpr int DRAWS_BEFORE = 7;
    auto prepare = [] {
        distinctiveWorld();
        fillTerrain(world, false);
        fillFog(world, true);
        clearBlock(world, Cell{0, 0});
    };
    // A seed whose targets all land outside every revealed block, so that a
    // reveal around a target would show.
    unsigned seed = 1;
    for (;; ++seed) {
        ASSERT_LT(seed, SEED_SEARCH_LIMIT);
        prepare();
        seedRandom(seed);
        for (int i = 0; i < DRAWS_BEFORE; ++i)
            drawRandom();
        World probe, next;
        copyRecord(probe, world);
        bool apart = true;
        for (int i = 0; i < PLACEMENTS && apart; ++i) {
            replayPlacement(next, probe);
            apart = next.fogged[next.target.x][next.target.z];
            copyRecord(probe, next);
        }
        if (apart)
            break;
    }

    prepare();
    seedRandom(seed);
    for (int i = 0; i < DRAWS_BEFORE; ++i)
        drawRandom();
    World records[PLACEMENTS + 1];
    copyRecord(records[0], world);
    for (int i = 1; i <= PLACEMENTS; ++i) {
        resetPlayers();
        copyRecord(records[i], world);
    }
    int nextDraw = drawRandom();

    seedRandom(seed);
    for (int i = 0; i < DRAWS_BEFORE; ++i)
        drawRandom();
    int revealedBefore = 0;
    for (int i = 1; i <= PLACEMENTS; ++i) {
        SCOPED_TRACE(::testing::Message() << "placement " << i);
        World want;
        replayPlacement(want, records[i - 1]);
        EXPECT_TRUE(sameRecord(want, records[i]));
        const World& got = records[i];
        EXPECT_TRUE(blockRevealed(got, got.seeker));
        EXPECT_TRUE(got.walkable[got.seeker.x][got.seeker.z]);
        EXPECT_TRUE(got.walkable[got.target.x][got.target.z]);
        EXPECT_TRUE(got.fogged[got.target.x][got.target.z]);
        int revealed = 0;
        for (int x = 0; x < GRID_SIZE; ++x)
            for (int z = 0; z < GRID_SIZE; ++z) {
                if (!records[i - 1].fogged[x][z]) {
                    EXPECT_FALSE(got.fogged[x][z]) << x << "," << z;
                }
                revealed += got.fogged[x][z] ? 0 : 1;
            }
        EXPECT_GT(revealed, revealedBefore);
        revealedBefore = revealed;
    }
    EXPECT_EQ(drawRandom(), nextDraw);
}

// --- the menu -------------------------------------------------------------------

enum class MenuEffect { ResetPlayers, ResetTerrain, ToggleFog, Nothing };

struct MenuCase {
    int value;
    MenuEffect effect;
};

const MenuCase MENU_CASES[] = {
    {MENU_RESET_PLAYERS, MenuEffect::ResetPlayers},
    {MENU_RESET_TERRAIN, MenuEffect::ResetTerrain},
    {MENU_FOG_OF_WAR, MenuEffect::ToggleFog},
    {-1, MenuEffect::Nothing},
    {3, MenuEffect::Nothing},
    {100, MenuEffect::Nothing},
    {INT_MIN, MenuEffect::Nothing},
    {INT_MAX, MenuEffect::Nothing},
};

void applyDirectly(MenuEffect effect)
{
    switch (effect) {
    case MenuEffect::ResetPlayers:
        resetPlayers();
        break;
    case MenuEffect::ResetTerrain:
        resetTerrain();
        break;
    case MenuEffect::ToggleFog:
        world.fogOfWar = !world.fogOfWar;
        break;
    case MenuEffect::Nothing:
        break;
    }
}

// Each entry does what its action does, down to the generator's position; any
// other value leaves record and generator alone.
TEST(OnMenu, EachValueDoesItsActionAndNothingElse)
{
    constexpr unsigned SEED = 4242;
    for (const MenuCase& c : MENU_CASES) {
        SCOPED_TRACE(::testing::Message() << "menu value " << c.value);
        World start, viaMenu, direct;
        int menuNext = 0, directNext = 0;
        time_t unused = 0;
        ASSERT_TRUE(withinOneSecond(unused, [&](time_t) {
            distinctiveWorld();
            copyRecord(start, world);
            seedRandom(SEED);
            onMenu(c.value);
            copyRecord(viaMenu, world);
            menuNext = drawRandom();

            copyRecord(world, start);
            seedRandom(SEED);
            applyDirectly(c.effect);
            copyRecord(direct, world);
            directNext = drawRandom();
        }));
        EXPECT_TRUE(sameRecord(direct, viaMenu));
        EXPECT_EQ(directNext, menuNext);
        if (c.effect == MenuEffect::Nothing) {
            EXPECT_TRUE(sameRecord(start, viaMenu));
            seedRandom(SEED);
            EXPECT_EQ(drawRandom(), menuNext);
        } else {
            EXPECT_FALSE(sameRecord(start, viaMenu));
        }
    }
}

TEST(OnMenu, FogOfWarTwiceRestoresAndNeverTouchesTheFog)
{
    for (bool initially : {false, true}) {
        SCOPED_TRACE(initially);
        distinctiveWorld();
        world.fogOfWar = initially;
        World start, toggled;
        copyRecord(start, world);
        copyRecord(toggled, start);
        toggled.fogOfWar = !initially;

        onMenu(MENU_FOG_OF_WAR);
        EXPECT_TRUE(sameAsWorld(toggled));
        onMenu(MENU_FOG_OF_WAR);
        EXPECT_TRUE(sameAsWorld(start));
    }
}

}  // namespace
