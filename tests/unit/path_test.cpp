// The next-step search: the worked cases, the estimate, and a comparison over
// thousands of random worlds with the algorithm written out plainly here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "path/path.h"
#include "world/world.h"
#include "world_record.h"

namespace {

constexpr int STRAIGHT = 10;
constexpr int DIAGONAL = 14;
constexpr int ESTIMATE_PER_CELL = 10;

// The search step by step, as plainly as it can be put: 2-D arrays, one full
// scan per selection, nothing clever. It reads the world through a const
// reference, so it cannot change it.
Cell plainNextStep(Cell seeker, Cell target)
{
    const World& w = world;
    // 1. Seeker on the target: nothing to search.
    if (seeker.x == target.x && seeker.z == target.z)
        return seeker;
    // 2. Only the flags start cleared.
    bool isOpen[GRID_SIZE][GRID_SIZE] = {};
    bool isClosed[GRID_SIZE][GRID_SIZE] = {};
    int gCost[GRID_SIZE][GRID_SIZE];
    int hCost[GRID_SIZE][GRID_SIZE];
    int fCost[GRID_SIZE][GRID_SIZE];
    Cell parent[GRID_SIZE][GRID_SIZE];
    // 3. Start from the target's cell, whatever it holds.
    gCost[target.x][target.z] = 0;
    hCost[target.x][target.z] =
        ESTIMATE_PER_CELL * (std::abs(target.x - seeker.x) + std::abs(target.z - seeker.z));
    fCost[target.x][target.z] = hCost[target.x][target.z];
    isOpen[target.x][target.z] = true;
    for (;;) {
        // 4. The first open cell in x-then-z order, replaced only by a
        // strictly lower fCost.
        bool found = false;
        int cx = 0, cz = 0;
        for (int x = 0; x < GRID_SIZE; ++x)
            for (int z = 0; z < GRID_SIZE; ++z)
                if (isOpen[x][z] && !isClosed[x][z] && (!found || fCost[x][z] < fCost[cx][cz])) {
                    found = true;
                    cx = x;
                    cz = z;
                }
        // 5. Open set empty: no route.
        if (!found)
            return seeker;
        // 6.
        isClosed[cx][cz] = true;
        // 7. The seeker's cell counts only when selected.
        if (cx == seeker.x && cz == seeker.z)
            return parent[cx][cz];
        // 8. Expand over the neighbours inside the grid.
        for (int nx = std::max(cx - 1, 0); nx <= std::min(cx + 1, LAST_CELL); ++nx)
            for (int nz = std::max(cz - 1, 0); nz <= std::min(cz + 1, LAST_CELL); ++nz) {
                if (isClosed[nx][nz])
                    continue;
                if (!(w.walkable[nx][nz] || (w.fogOfWar && w.fogged[nx][nz])))
                    continue;
                if (!(w.walkable[cx][nz] || w.walkable[nx][cz]))
                    continue;
                int stepCost = (nx == cx || nz == cz) ? STRAIGHT : DIAGONAL;
                int newG = gCost[cx][cz] + stepCost;
                if (!isOpen[nx][nz] || newG < gCost[nx][nz]) {
                    gCost[nx][nz] = newG;
                    parent[nx][nz] = Cell{cx, cz};
                }
                hCost[nx][nz] =
                    ESTIMATE_PER_CELL * (std::abs(nx - seeker.x) + std::abs(nz - seeker.z));
                fCost[nx][nz] = gCost[nx][nz] + hCost[nx][nz];
                isOpen[nx][nz] = true;
            }
        // 9. Next selection.
    }
}

using SearchFunction = Cell (*)(Cell, Cell);

struct Implementation {
    const char* name;
    SearchFunction search;
};

// The plain transcription runs the worked cases too: they vouch for it as the
// reference of the random comparison.
const Implementation IMPLEMENTATIONS[] = {
    {"findNextStep", findNextStep},
    {"plain transcription", plainNextStep},
};

// Cells firstX..lastX by firstZ..lastZ, both inclusive.
struct Span {
    int firstX, lastX, firstZ, lastZ;
};

// Off: fog of war off. OffMarked: off, but every cell except the seeker's
// block is marked fogged, which must make no difference. On: fog of war on
// with everything fogged except the seeker's block.
enum class Fog { Off, OffMarked, On };

struct WorkedCase {
    const char* name;
    std::vector<Span> boxes;
    Fog fog;
    Cell seeker, target;
    // The cell each call returns, the seeker moved to it before the next.
    std::vector<Cell> walk;
};

// The worked cases of the search, every variant of each, numbered by case.
const std::vector<WorkedCase> WORKED_CASES = {
    {"1 same cell", {}, Fog::Off, {7, 7}, {7, 7}, {{7, 7}}},
    {"2 next to the target", {}, Fog::Off, {5, 5}, {5, 6}, {{5, 6}}},
    {"2 diagonally next to the target", {}, Fog::Off, {3, 3}, {4, 4}, {{4, 4}}},
    {"3 straight walk",
     {},
     Fog::Off,
     {2, 5},
     {8, 5},
     {{3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {8, 5}}},
    {"4 squeeze refused",
     {{3, 3, 4, 4}, {4, 4, 3, 3}},
     Fog::Off,
     {3, 3},
     {4, 4},
     {{2, 4}, {3, 5}, {4, 4}}},
    {"4 one box's corner passed", {{3, 3, 4, 4}}, Fog::Off, {3, 3}, {4, 4}, {{4, 4}}},
    {"5 tie goes to the lower z", {{6, 6, 5, 5}}, Fog::Off, {5, 5}, {7, 5}, {{6, 4}}},
    {"6 target closed in",
     {{4, 6, 4, 4}, {4, 4, 5, 5}, {6, 6, 5, 5}, {4, 6, 6, 6}},
     Fog::Off,
     {12, 5},
     {5, 5},
     {{12, 5}}},
    {"6 target closed in by fogged boxes",
     {{4, 6, 4, 4}, {4, 4, 5, 5}, {6, 6, 5, 5}, {4, 6, 6, 6}},
     Fog::On,
     {12, 5},
     {5, 5},
     {{11, 5}}},
    {"7 thin wall", {{5, 5, 0, 15}}, Fog::Off, {2, 5}, {8, 5}, {{2, 6}}},
    {"7 thin wall in the fog", {{5, 5, 0, 15}}, Fog::On, {2, 5}, {8, 5}, {{3, 5}}},
    {"7 thin wall fogged but fog off", {{5, 5, 0, 15}}, Fog::OffMarked, {2, 5}, {8, 5}, {{2, 6}}},
    {"8 thick wall", {{5, 6, 0, 15}}, Fog::Off, {2, 5}, {9, 5}, {{2, 6}}},
    {"8 thick wall in the fog", {{5, 6, 0, 15}}, Fog::On, {2, 5}, {9, 5}, {{2, 6}}},
    {"9 wall across the grid", {{5, 5, 0, 19}}, Fog::Off, {2, 5}, {8, 5}, {{2, 5}}},
    {"9 wall across the grid in the fog", {{5, 5, 0, 19}}, Fog::On, {2, 5}, {8, 5}, {{3, 5}}},
    {"10 along the edge", {}, Fog::Off, {0, 0}, {0, 3}, {{0, 1}}},
    {"10 out of the corner", {}, Fog::Off, {0, 0}, {3, 3}, {{1, 1}}},
    {"10 into the far corner's row", {}, Fog::Off, {19, 19}, {17, 19}, {{18, 19}}},
};

void buildWorkedWorld(const WorkedCase& c, Fog fog)
{
    clearWorld();
    fillTerrain(world, true);
    for (const Span& s : c.boxes)
        for (int x = s.firstX; x <= s.lastX; ++x)
            for (int z = s.firstZ; z <= s.lastZ; ++z)
                world.walkable[x][z] = false;
    fillFog(world, fog != Fog::Off);
    clearBlock(world, c.seeker);
    world.fogOfWar = fog == Fog::On;
    world.seeker = c.seeker;
    world.target = c.target;
}

TEST(FindNextStep, WorkedCases)
{
    for (const Implementation& impl : IMPLEMENTATIONS)
        for (const WorkedCase& c : WORKED_CASES) {
            // Fog marks must not matter while fog of war is off.
            std::vector<Fog> fogs{c.fog};
            if (c.fog == Fog::Off)
                fogs.push_back(Fog::OffMarked);
            for (Fog fog : fogs) {
                SCOPED_TRACE(::testing::Message()
                             << impl.name << ", case " << c.name
                             << (fog == Fog::OffMarked ? ", fog marked" : ""));
                buildWorkedWorld(c, fog);
                Cell seeker = c.seeker;
                for (size_t step = 0; step < c.walk.size(); ++step) {
                    World before;
                    copyRecord(before, world);
                    seeker = impl.search(seeker, c.target);
                    ASSERT_EQ(c.walk[step], seeker) << "step " << step;
                    ASSERT_TRUE(sameAsWorld(before));
                }
            }
        }
}

TEST(PathHeuristic, ExactAndSymmetricOverAllPairs)
{
    for (int ax = 0; ax < GRID_SIZE; ++ax)
        for (int az = 0; az < GRID_SIZE; ++az)
            for (int bx = 0; bx < GRID_SIZE; ++bx)
                for (int bz = 0; bz < GRID_SIZE; ++bz) {
                    Cell a{ax, az}, b{bx, bz};
                    int manhattan = std::abs(ax - bx) + std::abs(az - bz);
                    ASSERT_EQ(ESTIMATE_PER_CELL * manhattan, pathHeuristic(a, b))
                        << ax << "," << az << " to " << bx << "," << bz;
                    ASSERT_EQ(pathHeuristic(a, b), pathHeuristic(b, a));
                }
}

// --- random worlds --------------------------------------------------------------

constexpr int RANDOM_WORLDS = 4000;
constexpr int PAIRS_PER_WORLD = 4;
const double BOX_DENSITIES[] = {0.0, 0.03, 0.08, 0.12, 0.18, 0.25, 0.32, 0.4, 0.55, 0.8};
const double FOG_DENSITIES[] = {0.0, 0.2, 0.5, 0.8, 1.0};

enum class PairKind {
    Anywhere,
    Equal,
    Adjacent,
    OnEdges,
    InCorners,
    TargetWalledIn,
    SeekerWalledIn,
    Count
};

bool chance(std::mt19937& rng, double p)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < p;
}

int anyCoordinate(std::mt19937& rng)
{
    return std::uniform_int_distribution<int>(0, LAST_CELL)(rng);
}

Cell edgeCell(std::mt19937& rng)
{
    int along = anyCoordinate(rng);
    int edge = (rng() & 1) ? LAST_CELL : 0;
    return (rng() & 1) ? Cell{edge, along} : Cell{along, edge};
}

Cell cornerCell(std::mt19937& rng)
{
    return Cell{(rng() & 1) ? LAST_CELL : 0, (rng() & 1) ? LAST_CELL : 0};
}

Cell neighbourInside(std::mt19937& rng, Cell c)
{
    for (;;) {
        int dx = (int)(rng() % 3) - 1, dz = (int)(rng() % 3) - 1;
        Cell n{c.x + dx, c.z + dz};
        if ((dx != 0 || dz != 0) && insideGrid(n.x, n.z))
            return n;
    }
}

// Boxes on every neighbour of c, some of them fogged when fog is in play.
void wallIn(std::mt19937& rng, Cell c)
{
    for (int x = c.x - 1; x <= c.x + 1; ++x)
        for (int z = c.z - 1; z <= c.z + 1; ++z)
            if (insideGrid(x, z) && !(x == c.x && z == c.z)) {
                world.walkable[x][z] = false;
                world.fogged[x][z] = chance(rng, 0.3);
            }
}

void randomTerrain(std::mt19937& rng)
{
    clearWorld();
    double boxes = BOX_DENSITIES[rng() % std::size(BOX_DENSITIES)];
    double fog = FOG_DENSITIES[rng() % std::size(FOG_DENSITIES)];
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z) {
            world.walkable[x][z] = !chance(rng, boxes);
            world.fogged[x][z] = chance(rng, fog);
        }
    // Walls one or two cells thick across either axis, sometimes with gaps,
    // force long detours and cut-off halves.
    if (chance(rng, 0.4)) {
        bool alongZ = rng() & 1;
        int at = anyCoordinate(rng);
        int thickness = 1 + (int)(rng() & 1);
        int gaps = (int)(rng() % 3);
        for (int t = 0; t < thickness && at + t < GRID_SIZE; ++t)
            for (int c = 0; c < GRID_SIZE; ++c) {
                if (alongZ)
                    world.walkable[at + t][c] = false;
                else
                    world.walkable[c][at + t] = false;
            }
        for (int g = 0; g < gaps; ++g) {
            int c = anyCoordinate(rng);
            for (int t = 0; t < thickness && at + t < GRID_SIZE; ++t) {
                if (alongZ)
                    world.walkable[at + t][c] = true;
                else
                    world.walkable[c][at + t] = true;
            }
        }
    }
    world.fogOfWar = rng() & 1;
    world.spinAngle = (float)(rng() % 361);
    world.boxTexture = rng();
    world.groundTexture = rng();
}

// Picks the two cells and, for the walled-in kinds, builds the walls.
void randomPair(std::mt19937& rng, PairKind kind, Cell& seeker, Cell& target)
{
    seeker = Cell{anyCoordinate(rng), anyCoordinate(rng)};
    target = Cell{anyCoordinate(rng), anyCoordinate(rng)};
    switch (kind) {
    case PairKind::Equal:
        target = seeker;
        break;
    case PairKind::Adjacent:
        target = neighbourInside(rng, seeker);
        break;
    case PairKind::OnEdges:
        seeker = edgeCell(rng);
        target = edgeCell(rng);
        break;
    case PairKind::InCorners:
        seeker = cornerCell(rng);
        target = (rng() & 1) ? cornerCell(rng) : edgeCell(rng);
        break;
    case PairKind::TargetWalledIn:
        wallIn(rng, target);
        break;
    case PairKind::SeekerWalledIn:
        wallIn(rng, seeker);
        break;
    default:
        break;
    }
    // Mostly the pawns stand on open floor, as in play; now and then on a box,
    // which the search must handle as well.
    if (kind != PairKind::SeekerWalledIn && chance(rng, 0.8))
        world.walkable[seeker.x][seeker.z] = true;
    if (kind != PairKind::TargetWalledIn && chance(rng, 0.8))
        world.walkable[target.x][target.z] = true;
}

// Compares the returned cell with the plain transcription's on worlds from
// empty to nearly full, with walls, random fog, fog of war on and off, and the
// two cells equal, adjacent, on the edges, in the corners and walled in.
TEST(FindNextStep, AgreesWithThePlainTranscriptionOnRandomWorlds)
{
    std::mt19937 rng(1234567);
    int stayed = 0, straight = 0, diagonal = 0;
    for (int w = 0; w < RANDOM_WORLDS; ++w) {
        randomTerrain(rng);
        for (int p = 0; p < PAIRS_PER_WORLD; ++p) {
            PairKind kind = (PairKind)(rng() % (unsigned)PairKind::Count);
            Cell seeker, target;
            randomPair(rng, kind, seeker, target);
            World before;
            copyRecord(before, world);

            Cell got = findNextStep(seeker, target);
            Cell want = plainNextStep(seeker, target);
            ASSERT_EQ(want, got) << "world " << w << ", pair " << p << ": seeker "
                                 << ::testing::PrintToString(seeker) << ", target "
                                 << ::testing::PrintToString(target) << ", fog of war "
                                 << world.fogOfWar;
            ASSERT_TRUE(sameAsWorld(before)) << "world " << w << ", pair " << p;
            ASSERT_TRUE(withinOne(got, seeker));
            if (got == seeker)
                ++stayed;
            else if (got.x == seeker.x || got.z == seeker.z)
                ++straight;
            else
                ++diagonal;
        }
    }
    // The worlds must exercise every outcome, or the comparison proves little.
    constexpr int MIN_EACH = RANDOM_WORLDS / 10;
    EXPECT_GT(stayed, MIN_EACH);
    EXPECT_GT(straight, MIN_EACH);
    EXPECT_GT(diagonal, MIN_EACH);
}

}  // namespace

// --- the whole plan and the cheapest route ----------------------------------------

namespace {

bool mayEnter(Cell c)
{
    return world.walkable[c.x][c.z] || (world.fogOfWar && world.fogged[c.x][c.z]);
}

bool passesCorner(Cell from, Cell to)
{
    return world.walkable[from.x][to.z] || world.walkable[to.x][from.z];
}

int stepCost(Cell from, Cell to)
{
    return (from.x == to.x || from.z == to.z) ? STRAIGHT : DIAGONAL;
}

// planRoute against findNextStep for one pair: the same first step, a route
// the search's own moves allow that ends on the target, costed as its steps
// add up, and every cell of it closed. Returns the plan for further checks.
const Plan& checkPlan(Cell seeker, Cell target)
{
    static Plan plan;
    World before;
    copyRecord(before, world);
    Cell next = findNextStep(seeker, target);
    planRoute(seeker, target, plan);
    EXPECT_TRUE(sameAsWorld(before));
    if (seeker == target) {
        EXPECT_TRUE(plan.reachable);
        EXPECT_EQ(0, plan.steps);
        EXPECT_EQ(0, plan.cost);
        return plan;
    }
    EXPECT_EQ(next != seeker, plan.reachable);
    EXPECT_TRUE(plan.closed[target.x][target.z]);
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            if (plan.closed[x][z] && !(Cell{x, z} == target)) {
                EXPECT_TRUE(mayEnter(Cell{x, z}) || (Cell{x, z} == seeker)) << x << "," << z;
            }
    if (!plan.reachable) {
        EXPECT_EQ(0, plan.steps);
        return plan;
    }
    EXPECT_TRUE(plan.closed[seeker.x][seeker.z]);
    EXPECT_GE(plan.steps, 1);
    EXPECT_EQ(next, plan.route[0]);
    EXPECT_EQ(target, plan.route[plan.steps - 1]);
    Cell from = seeker;
    int cost = 0;
    for (int i = 0; i < plan.steps; ++i) {
        Cell c = plan.route[i];
        EXPECT_TRUE(withinOne(c, from) && !(c == from)) << "route cell " << i;
        EXPECT_TRUE(i == plan.steps - 1 || mayEnter(c)) << "route cell " << i;
        EXPECT_TRUE(passesCorner(from, c)) << "route cell " << i;
        EXPECT_TRUE(plan.closed[c.x][c.z]) << "route cell " << i;
        cost += stepCost(from, c);
        from = c;
    }
    EXPECT_EQ(cost, plan.cost);
    return plan;
}

// The cheapest route put plainly: costs relaxed over every move until nothing
// changes, a pair (cost, steps) per cell, no ordering of any kind.
Shortest plainShortest(Cell seeker, Cell target)
{
    constexpr int NONE = 1 << 30;
    int cost[GRID_SIZE][GRID_SIZE], steps[GRID_SIZE][GRID_SIZE];
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            cost[x][z] = steps[x][z] = NONE;
    cost[target.x][target.z] = steps[target.x][target.z] = 0;
    for (bool changed = true; changed;) {
        changed = false;
        for (int x = 0; x < GRID_SIZE; ++x)
            for (int z = 0; z < GRID_SIZE; ++z) {
                if (cost[x][z] == NONE)
                    continue;
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, LAST_CELL); ++nx)
                    for (int nz = std::max(z - 1, 0); nz <= std::min(z + 1, LAST_CELL); ++nz) {
                        Cell c{x, z}, n{nx, nz};
                        if (n == c || !world.walkable[nx][nz] || !passesCorner(c, n))
                            continue;
                        int nc = cost[x][z] + stepCost(c, n), ns = steps[x][z] + 1;
                        if (nc < cost[nx][nz] || (nc == cost[nx][nz] && ns < steps[nx][nz])) {
                            cost[nx][nz] = nc;
                            steps[nx][nz] = ns;
                            changed = true;
                        }
                    }
            }
    }
    if (seeker == target)
        return Shortest{true, 0, 0, {}};
    if (cost[seeker.x][seeker.z] == NONE)
        return Shortest{false, 0, 0, {}};
    return Shortest{true, steps[seeker.x][seeker.z], cost[seeker.x][seeker.z], {}};
}

}  // namespace

TEST(PlanRoute, WorkedCasesStepLikeFindNextStepAlongAValidRoute)
{
    for (const WorkedCase& c : WORKED_CASES) {
        SCOPED_TRACE(c.name);
        buildWorkedWorld(c, c.fog);
        Cell seeker = c.seeker;
        for (size_t step = 0; step < c.walk.size(); ++step) {
            const Plan& plan = checkPlan(seeker, c.target);
            if (plan.steps > 0) {
                ASSERT_EQ(c.walk[step], plan.route[0]) << "step " << step;
            }
            seeker = findNextStep(seeker, c.target);
        }
    }
}

// Routes the worked cases spell out whole, and their costs.
TEST(PlanRoute, WholeRoutesOfWorkedCases)
{
    struct Whole {
        const char* name;
        std::vector<Cell> route;
        int cost;
    };
    const Whole WHOLE[] = {
        {"3 straight walk", {{3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}}, 6 * STRAIGHT},
        {"4 squeeze refused", {{2, 4}, {3, 5}, {4, 4}}, 3 * DIAGONAL},
        {"9 wall across the grid", {}, 0},
    };
    for (const Whole& w : WHOLE) {
        SCOPED_TRACE(w.name);
        const WorkedCase& c = *std::find_if(std::begin(WORKED_CASES), std::end(WORKED_CASES),
                                            [&](const WorkedCase& k) { return std::string(k.name) == w.name; });
        buildWorkedWorld(c, c.fog);
        const Plan& plan = checkPlan(c.seeker, c.target);
        EXPECT_EQ(!w.route.empty(), plan.reachable);
        ASSERT_EQ(static_cast<int>(w.route.size()), plan.steps);
        for (int i = 0; i < plan.steps; ++i)
            EXPECT_EQ(w.route[static_cast<size_t>(i)], plan.route[i]) << "route cell " << i;
        EXPECT_EQ(w.cost, plan.cost);
    }
}

// The same random worlds as findNextStep's comparison: the plan must agree
// with it everywhere, and the cheapest route with the plain relaxation. With
// fog of war off both search the same moves, so the plan can cost more than
// the cheapest route, never less.
TEST(PlanRoute, AgreesWithFindNextStepAndTheCheapestRouteOnRandomWorlds)
{
    std::mt19937 rng(7654321);
    int dearer = 0, longRoutes = 0, unreachable = 0;
    constexpr int WORLDS = RANDOM_WORLDS / 4;
    for (int w = 0; w < WORLDS; ++w) {
        randomTerrain(rng);
        for (int p = 0; p < PAIRS_PER_WORLD; ++p) {
            PairKind kind = (PairKind)(rng() % (unsigned)PairKind::Count);
            Cell seeker, target;
            randomPair(rng, kind, seeker, target);
            SCOPED_TRACE(::testing::Message() << "world " << w << ", pair " << p);
            const Plan& plan = checkPlan(seeker, target);
            if (::testing::Test::HasFailure())
                return;
            Shortest got = shortestRoute(seeker, target), want = plainShortest(seeker, target);
            ASSERT_EQ(want.reachable, got.reachable);
            ASSERT_EQ(want.cost, got.cost);
            ASSERT_EQ(want.steps, got.steps);
            if (!world.fogOfWar && world.walkable[seeker.x][seeker.z]) {
                ASSERT_EQ(plan.reachable, got.reachable);
                ASSERT_LE(got.cost, plan.cost);
                dearer += plan.cost > got.cost;
            }
            longRoutes += plan.steps > GRID_SIZE;
            unreachable += !plan.reachable;
        }
    }
    // The worlds must hold dearer plans, long detours and cut-off targets.
    EXPECT_GT(dearer, 0);
    EXPECT_GT(longRoutes, WORLDS / 50);
    EXPECT_GT(unreachable, WORLDS / 10);
}

// --- the search's record, its three estimates and the cheapest route's cells -----

namespace {

const SearchEstimate ESTIMATES[] = {ESTIMATE_PROGRAM, ESTIMATE_NEVER_OVER, ESTIMATE_NONE};

const char* estimateName(SearchEstimate e)
{
    switch (e) {
    case ESTIMATE_PROGRAM: return "program's estimate";
    case ESTIMATE_NEVER_OVER: return "never-over estimate";
    default: return "no estimate";
    }
}

// Each estimate from its definition: ten per cell of Manhattan distance; the
// crate-free route's cost, a diagonal step for each cell both axes still
// share and a straight step for the rest; nothing.
int plainEstimate(SearchEstimate e, Cell a, Cell b)
{
    int dx = std::abs(a.x - b.x), dz = std::abs(a.z - b.z);
    switch (e) {
    case ESTIMATE_PROGRAM: return ESTIMATE_PER_CELL * (dx + dz);
    case ESTIMATE_NEVER_OVER: return DIAGONAL * std::min(dx, dz) + STRAIGHT * (std::max(dx, dz) - std::min(dx, dz));
    default: return 0;
    }
}

// The search written out plainly again, from the target, writing down each
// selection: the first open cell of lowest f in x-then-z order, how many open
// cells had that f, and each neighbour (x outer, z inner) that it opened or
// reached more cheaply.
void plainRecord(Cell seeker, Cell target, SearchEstimate e, SearchRecord& r)
{
    r.selections = 0;
    if (seeker == target)
        return;
    bool isOpen[GRID_SIZE][GRID_SIZE] = {};
    bool isClosed[GRID_SIZE][GRID_SIZE] = {};
    int g[GRID_SIZE][GRID_SIZE];
    Cell parent[GRID_SIZE][GRID_SIZE];
    g[target.x][target.z] = 0;
    parent[target.x][target.z] = Cell{-1, -1};
    isOpen[target.x][target.z] = true;
    for (;;) {
        bool found = false;
        int cx = 0, cz = 0, best = 0, ties = 0;
        for (int x = 0; x < GRID_SIZE; ++x)
            for (int z = 0; z < GRID_SIZE; ++z) {
                if (!isOpen[x][z] || isClosed[x][z])
                    continue;
                int f = g[x][z] + plainEstimate(e, Cell{x, z}, seeker);
                if (!found || f < best) {
                    found = true;
                    best = f;
                    cx = x;
                    cz = z;
                    ties = 1;
                } else if (f == best) {
                    ++ties;
                }
            }
        if (!found)
            return;
        Cell c{cx, cz};
        isClosed[cx][cz] = true;
        int h = plainEstimate(e, c, seeker);
        SearchSelection& s = r.selection[r.selections++];
        s = SearchSelection{c, g[cx][cz], h, g[cx][cz] + h, parent[cx][cz], ties, 0, {}};
        if (c == seeker)
            return;
        for (int nx = cx - 1; nx <= cx + 1; ++nx)
            for (int nz = cz - 1; nz <= cz + 1; ++nz) {
                Cell n{nx, nz};
                if (!insideGrid(nx, nz) || n == c || isClosed[nx][nz] || !mayEnter(n) || !passesCorner(c, n))
                    continue;
                int newG = g[cx][cz] + stepCost(c, n);
                if (isOpen[nx][nz] && newG >= g[nx][nz])
                    continue;
                int nh = plainEstimate(e, n, seeker);
                s.reached[s.reachedCount++] = SearchReach{n, newG, nh, newG + nh, isOpen[nx][nz]};
                g[nx][nz] = newG;
                parent[nx][nz] = c;
                isOpen[nx][nz] = true;
            }
    }
}

::testing::AssertionResult sameSelections(const SearchRecord& want, const SearchRecord& got)
{
    if (want.selections != got.selections)
        return ::testing::AssertionFailure() << want.selections << " selections wanted, " << got.selections;
    for (int i = 0; i < want.selections; ++i) {
        const SearchSelection &w = want.selection[i], &s = got.selection[i];
        auto failure = [&](const char* what) {
            return ::testing::AssertionFailure() << "selection " << i << " of cell "
                                                 << ::testing::PrintToString(w.cell) << ": " << what << " differs";
        };
        if (!(w.cell == s.cell))
            return failure("cell");
        if (w.g != s.g || w.h != s.h || w.f != s.f)
            return failure("g, h or f");
        if (!(w.parent == s.parent))
            return failure("parent");
        if (w.ties != s.ties)
            return failure("ties");
        if (w.reachedCount != s.reachedCount)
            return failure("count of reached neighbours");
        for (int k = 0; k < w.reachedCount; ++k) {
            const SearchReach &a = w.reached[k], &b = s.reached[k];
            if (!(a.cell == b.cell) || a.g != b.g || a.h != b.h || a.f != b.f || a.improved != b.improved)
                return failure("a reached neighbour");
        }
    }
    return ::testing::AssertionSuccess();
}

// What every record holds whatever the search: nothing when the seeker
// stands on the target, else the target taken first with g = 0 and no
// parent; f = g + h on every row and every reached neighbour, at least one
// cell tied, and only the last selection may be the seeker's cell.
void checkRecordShape(const SearchRecord& r, Cell seeker, Cell target)
{
    if (seeker == target) {
        EXPECT_EQ(0, r.selections);
        return;
    }
    ASSERT_GE(r.selections, 1);
    EXPECT_EQ(target, r.selection[0].cell);
    EXPECT_EQ(0, r.selection[0].g);
    EXPECT_EQ((Cell{-1, -1}), r.selection[0].parent);
    for (int i = 0; i < r.selections; ++i) {
        const SearchSelection& s = r.selection[i];
        EXPECT_EQ(s.g + s.h, s.f) << "selection " << i;
        EXPECT_GE(s.ties, 1) << "selection " << i;
        EXPECT_TRUE(i == r.selections - 1 || !(s.cell == seeker)) << "selection " << i;
        for (int k = 0; k < s.reachedCount; ++k)
            EXPECT_EQ(s.reached[k].g + s.reached[k].h, s.reached[k].f) << "selection " << i << ", neighbour " << k;
    }
}

// The plan the record tells of, worked out from the rows alone: every taken
// cell closed, each cell's parent the last selection that reached it, the
// route the parents from the seeker's cell on, the cost the seeker's g.
void replayRecord(const SearchRecord& r, Cell seeker, Cell target, Plan& plan)
{
    memset(plan.closed, 0, sizeof plan.closed);
    plan.steps = 0;
    plan.cost = 0;
    plan.reachable = seeker == target || (r.selections > 0 && r.selection[r.selections - 1].cell == seeker);
    Cell parent[GRID_SIZE][GRID_SIZE];
    for (int i = 0; i < r.selections; ++i) {
        const SearchSelection& s = r.selection[i];
        plan.closed[s.cell.x][s.cell.z] = true;
        for (int k = 0; k < s.reachedCount; ++k)
            parent[s.reached[k].cell.x][s.reached[k].cell.z] = s.cell;
    }
    if (!plan.reachable || seeker == target)
        return;
    plan.cost = r.selection[r.selections - 1].g;
    for (Cell c = seeker; !(c == target) && plan.steps < GRID_SIZE * GRID_SIZE;) {
        c = parent[c.x][c.z];
        plan.route[plan.steps++] = c;
    }
}

::testing::AssertionResult samePlan(const Plan& want, const Plan& got)
{
    if (want.reachable != got.reachable || want.steps != got.steps || want.cost != got.cost)
        return ::testing::AssertionFailure() << "reachable, steps, cost: wanted " << want.reachable << ", "
                                             << want.steps << ", " << want.cost << ", got " << got.reachable
                                             << ", " << got.steps << ", " << got.cost;
    for (int i = 0; i < want.steps; ++i)
        if (!(want.route[i] == got.route[i]))
            return ::testing::AssertionFailure() << "route cell " << i << " differs";
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            if (want.closed[x][z] != got.closed[x][z])
                return ::testing::AssertionFailure() << "closed cell " << x << "," << z << " differs";
    return ::testing::AssertionSuccess();
}

// Every estimate's record against the plain one and in its shape; the
// program's record replayed against planRoute, and its plan planRoute's.
// Returns the program's record for further counts.
const SearchRecord& checkRecords(Cell seeker, Cell target)
{
    static SearchRecord got, want, program;
    static Plan planned, replayed;
    planRoute(seeker, target, planned);
    for (SearchEstimate e : ESTIMATES) {
        SCOPED_TRACE(estimateName(e));
        World before;
        copyRecord(before, world);
        recordSearch(seeker, target, e, got);
        EXPECT_TRUE(sameAsWorld(before));
        plainRecord(seeker, target, e, want);
        EXPECT_TRUE(sameSelections(want, got));
        checkRecordShape(got, seeker, target);
        replayRecord(got, seeker, target, replayed);
        EXPECT_TRUE(samePlan(replayed, got.plan));
        if (e == ESTIMATE_PROGRAM) {
            EXPECT_TRUE(samePlan(planned, replayed));
            EXPECT_TRUE(samePlan(planned, got.plan));
            memcpy(&program, &got, sizeof got);
        }
    }
    return program;
}

}  // namespace

TEST(RecordSearch, WorkedCasesAgreeWithThePlainRecordAndReplayAsPlanRoute)
{
    for (const WorkedCase& c : WORKED_CASES) {
        SCOPED_TRACE(c.name);
        buildWorkedWorld(c, c.fog);
        Cell seeker = c.seeker;
        for (size_t step = 0; step < c.walk.size(); ++step) {
            checkRecords(seeker, c.target);
            seeker = findNextStep(seeker, c.target);
        }
    }
}

// The first five rows of a walk along an open row, worked by hand: from the
// target (8, 5) towards the seeker (2, 5) the program's estimate is 60 at the
// start; each row then takes the cell one nearer, whose g rises by 10 as its
// h falls by 10, so every f is 60; the first row opens all eight neighbours,
// each later one the three cells of the next column only, as the cells
// beside it were opened more cheaply from the target.
TEST(RecordSearch, AStraightWalkReadsAsWorkedByHand)
{
    const WorkedCase& c = *std::find_if(std::begin(WORKED_CASES), std::end(WORKED_CASES),
                                        [](const WorkedCase& k) { return std::string(k.name) == "3 straight walk"; });
    buildWorkedWorld(c, c.fog);
    static SearchRecord r;
    recordSearch(c.seeker, c.target, ESTIMATE_PROGRAM, r);
    struct Row {
        Cell cell;
        int g, h, f;
        Cell parent;
        int reached;
    };
    const Row ROWS[] = {
        {{8, 5}, 0, 60, 60, {-1, -1}, 8},
        {{7, 5}, 10, 50, 60, {8, 5},3},
        {{6, 5}, 20, 40, 60, {7, 5},3},
        {{5, 5}, 30, 30, 60, {6, 5},3},
        {{4, 5}, 40, 20, 60, {5, 5},3},
    };
    ASSERT_GE(r.selections, static_cast<int>(std::size(ROWS)));
    for (size_t i = 0; i < std::size(ROWS); ++i) {
        const SearchSelection& s = r.selection[i];
        const Row& w = ROWS[i];
        EXPECT_EQ(w.cell, s.cell) << "row " << i;
        EXPECT_EQ(w.g, s.g) << "row " << i;
        EXPECT_EQ(w.h, s.h) << "row " << i;
        EXPECT_EQ(w.f, s.f) << "row " << i;
        EXPECT_EQ(w.parent, s.parent) << "row " << i;
        EXPECT_EQ(1, s.ties) << "row " << i;
        EXPECT_EQ(w.reached, s.reachedCount) << "row " << i;
    }
    EXPECT_EQ(c.seeker, r.selection[r.selections - 1].cell);
}

// Random worlds of every kind, fog of war on and off, with no route among
// them: every estimate's record against the plain one, the program's
// replayed against planRoute.
TEST(RecordSearch, AgreesWithThePlainRecordAndReplaysAsPlanRouteOnRandomWorlds)
{
    std::mt19937 rng(24680);
    constexpr int WORLDS = RANDOM_WORLDS / 10;
    int unreachable = 0, tied = 0, improved = 0, fogOn = 0;
    for (int w = 0; w < WORLDS; ++w) {
        randomTerrain(rng);
        for (int p = 0; p < PAIRS_PER_WORLD; ++p) {
            PairKind kind = (PairKind)(rng() % (unsigned)PairKind::Count);
            Cell seeker, target;
            randomPair(rng, kind, seeker, target);
            SCOPED_TRACE(::testing::Message() << "world " << w << ", pair " << p);
            const SearchRecord& r = checkRecords(seeker, target);
            if (::testing::Test::HasFailure())
                return;
            unreachable += !r.plan.reachable;
            fogOn += world.fogOfWar;
            for (int i = 0; i < r.selections; ++i) {
                tied += r.selection[i].ties > 1;
                for (int k = 0; k < r.selection[i].reachedCount; ++k)
                    improved += r.selection[i].reached[k].improved;
            }
        }
    }
    // The worlds must hold searches with no route, in fog and out of it, and
    // rows with ties and with improved neighbours, or the comparison proves little.
    EXPECT_GT(unreachable, WORLDS / 10);
    EXPECT_GT(fogOn, WORLDS);
    EXPECT_GT(tied, WORLDS);
    EXPECT_GT(improved, WORLDS);
}

// With fog of war off every search sees the true terrain: the estimate that
// never overestimates and none at all find the cheapest route, and the
// program's estimate never beats it.
TEST(RecordSearch, WithFogOffNeverOverAndNoEstimateCostTheCheapestRoute)
{
    std::mt19937 rng(13579);
    constexpr int WORLDS = RANDOM_WORLDS / 10;
    static SearchRecord r;
    int dearer = 0, reachable = 0;
    for (int w = 0; w < WORLDS; ++w) {
        randomTerrain(rng);
        world.fogOfWar = false;
        for (int p = 0; p < PAIRS_PER_WORLD; ++p) {
            PairKind kind = (PairKind)(rng() % (unsigned)PairKind::Count);
            Cell seeker, target;
            randomPair(rng, kind, seeker, target);
            if (!world.walkable[seeker.x][seeker.z])
                continue;
            SCOPED_TRACE(::testing::Message() << "world " << w << ", pair " << p);
            Shortest cheapest = shortestRoute(seeker, target);
            for (SearchEstimate e : ESTIMATES) {
                SCOPED_TRACE(estimateName(e));
                recordSearch(seeker, target, e, r);
                ASSERT_EQ(cheapest.reachable, r.plan.reachable);
                if (e == ESTIMATE_PROGRAM) {
                    ASSERT_GE(r.plan.cost, cheapest.cost);
                    dearer += r.plan.cost > cheapest.cost;
                } else {
                    ASSERT_EQ(cheapest.cost, r.plan.cost);
                }
            }
            reachable += cheapest.reachable;
        }
    }
    EXPECT_GT(dearer, 0);
    EXPECT_GT(reachable, WORLDS);
}

// The cheapest route's cells: as many as its steps, each a move the rules
// allow onto open floor, ending on the target, costing what it counts.
TEST(ShortestRoute, CellsFormALegalRouteOfTheCountedCost)
{
    std::mt19937 rng(97531);
    constexpr int WORLDS = RANDOM_WORLDS / 10;
    int routes = 0;
    for (int w = 0; w < WORLDS; ++w) {
        randomTerrain(rng);
        for (int p = 0; p < PAIRS_PER_WORLD; ++p) {
            PairKind kind = (PairKind)(rng() % (unsigned)PairKind::Count);
            Cell seeker, target;
            randomPair(rng, kind, seeker, target);
            SCOPED_TRACE(::testing::Message() << "world " << w << ", pair " << p);
            Shortest s = shortestRoute(seeker, target);
            if (!s.reachable || seeker == target)
                continue;
            ++routes;
            ASSERT_GE(s.steps, 1);
            ASSERT_EQ(target, s.route[s.steps - 1]);
            Cell from = seeker;
            int cost = 0;
            for (int i = 0; i < s.steps; ++i) {
                Cell c = s.route[i];
                ASSERT_TRUE(withinOne(c, from) && !(c == from)) << "route cell " << i;
                ASSERT_TRUE(i == s.steps - 1 || world.walkable[c.x][c.z]) << "route cell " << i;
                ASSERT_TRUE(passesCorner(from, c)) << "route cell " << i;
                cost += stepCost(from, c);
                from = c;
            }
            ASSERT_EQ(s.cost, cost);
        }
    }
    EXPECT_GT(routes, WORLDS);
}
