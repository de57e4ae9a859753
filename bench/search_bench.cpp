// Times the program's findNextStep against a textbook A* on a binary heap
// over the same worlds: the program's own random worlds played through, a
// long detour round a wall, and a seeker walled in so that the search sweeps
// the whole grid. Both searches must agree on every world before any timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <queue>
#include <string>
#include <vector>

#include "bench/program_world.h"
#include "path/path.h"

namespace {

constexpr int CELL_COUNT = GRID_SIZE * GRID_SIZE;
constexpr int LAST_INDEX = GRID_SIZE - 1;

// One heap entry packs the fCost above the cell index, so that a plain int
// comparison orders by fCost first and then by the x-major index: the same
// choice as the program's scan among equal costs, which makes both searches
// walk the same cells and lets every result be compared exactly.
constexpr int INDEX_BITS = 9;
static_assert((1 << INDEX_BITS) >= CELL_COUNT, "a cell index must fit below the fCost");

// 1 January 2026, 00:00:00 UTC: the typical worlds are the program's worlds
// for the seconds that follow.
constexpr time_t FIRST_CLOCK_SECOND = 1767225600;
constexpr int TYPICAL_WORLD_COUNT = 40;
// A played world ends when the seeker arrives or stands still; this only
// guards against a route that the fog keeps bending back and forth.
constexpr int MAX_STEPS_PER_PLAY = 100;

// The detour: a wall on x = 10 from z = 0 up to z = 18, open only at z = 19,
// with both pawns at its foot on either side.
constexpr int WALL_X = 10;
constexpr int WALL_END_Z = 18;
constexpr Cell DETOUR_SEEKER{6, 0};
constexpr Cell DETOUR_TARGET{14, 0};

// The sweep: eight boxes round the seeker, the target far away.
constexpr Cell PENNED_SEEKER{5, 5};
constexpr Cell SWEEP_TARGET{15, 15};

int lowerBound(int v)
{
    return v > 0 ? v : 0;
}

int upperBound(int v)
{
    return v < LAST_INDEX ? v : LAST_INDEX;
}

bool sameCell(Cell a, Cell b)
{
    return a.x == b.x && a.z == b.z;
}

// The textbook search, with the program's costs, estimate, corner rule and fog
// rule, run backwards from the target. Improved cells are pushed again and
// stale entries are skipped when they surface (lazy deletion).
Cell heapNextStep(Cell seeker, Cell target)
{
    if (sameCell(seeker, target))
        return seeker;

    bool isOpen[GRID_SIZE][GRID_SIZE];
    bool isClosed[GRID_SIZE][GRID_SIZE];
    int gCost[GRID_SIZE][GRID_SIZE];
    Cell parent[GRID_SIZE][GRID_SIZE];
    memset(isOpen, 0, sizeof isOpen);
    memset(isClosed, 0, sizeof isClosed);

    std::vector<int> storage;
    storage.reserve(CELL_COUNT);
    std::priority_queue<int, std::vector<int>, std::greater<int>> open(std::greater<int>(),
                                                                        std::move(storage));
    auto push = [&](Cell c) {
        int f = gCost[c.x][c.z] + pathHeuristic(c, seeker);
        open.push((f << INDEX_BITS) | (c.x * GRID_SIZE + c.z));
    };

    gCost[target.x][target.z] = 0;
    isOpen[target.x][target.z] = true;
    push(target);

    while (!open.empty()) {
        int entry = open.top();
        open.pop();
        int index = entry & ((1 << INDEX_BITS) - 1);
        Cell c{index / GRID_SIZE, index % GRID_SIZE};
        if (isClosed[c.x][c.z])
            continue;
        isClosed[c.x][c.z] = true;
        if (sameCell(c, seeker))
            return parent[c.x][c.z];
        for (int nx = lowerBound(c.x - 1); nx <= upperBound(c.x + 1); ++nx)
            for (int nz = lowerBound(c.z - 1); nz <= upperBound(c.z + 1); ++nz) {
                if (isClosed[nx][nz])
                    continue;
                bool mayEnter = world.walkable[nx][nz] || (world.fogOfWar && world.fogged[nx][nz]);
                bool passesCorner = world.walkable[c.x][nz] || world.walkable[nx][c.z];
                if (!mayEnter || !passesCorner)
                    continue;
                int step = (nx == c.x || nz == c.z) ? STRAIGHT_STEP_COST : DIAGONAL_STEP_COST;
                int newG = gCost[c.x][c.z] + step;
                if (isOpen[nx][nz] && newG >= gCost[nx][nz])
                    continue;
                gCost[nx][nz] = newG;
                parent[nx][nz] = c;
                isOpen[nx][nz] = true;
                push(Cell{nx, nz});
            }
    }
    return seeker;
}

using SearchFunction = Cell (*)(Cell, Cell);

struct SearchImpl {
    const char* name;
    SearchFunction find;
};

const SearchImpl IMPLS[] = {
    {"fogseek", findNextStep},
    {"heap", heapNextStep},
};

struct FogMode {
    const char* name;
    bool fogOfWar;
};

const FogMode FOG_MODES[] = {
    {"fog-off", false},
    {"fog-on", true},
};

// Every world in which the program would search while its seeker walks from
// its start to the target: one search per mouse click.
void addPlayedWorlds(std::vector<World>& out, bool fogOfWar)
{
    for (int k = 0; k < TYPICAL_WORLD_COUNT; ++k) {
        buildWorldAt(FIRST_CLOCK_SECOND + k);
        world.fogOfWar = fogOfWar;
        for (int step = 0; step < MAX_STEPS_PER_PLAY; ++step) {
            out.push_back(world);
            Cell next = findNextStep(world.seeker, world.target);
            if (sameCell(next, world.seeker))
                break;
            world.seeker = next;
            revealAround(next);
        }
    }
}

// Under the fog the wall has been seen, or the search would plan straight
// through it; the open floor around it stays fogged.
void addDetourWorld(std::vector<World>& out, bool fogOfWar)
{
    World w{};
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z) {
            w.walkable[x][z] = !(x == WALL_X && z <= WALL_END_Z);
            w.fogged[x][z] = w.walkable[x][z];
        }
    w.seeker = DETOUR_SEEKER;
    w.target = DETOUR_TARGET;
    w.fogOfWar = fogOfWar;
    world = w;
    revealAround(w.seeker);
    out.push_back(world);
}

// A target closed in ends the search after one selection; the seeker closed
// in makes it select every other reachable cell before giving up.
void addSweepWorld(std::vector<World>& out, bool fogOfWar)
{
    World w{};
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z) {
            bool ring = x >= PENNED_SEEKER.x - 1 && x <= PENNED_SEEKER.x + 1 &&
                        z >= PENNED_SEEKER.z - 1 && z <= PENNED_SEEKER.z + 1;
            w.walkable[x][z] = !ring || (x == PENNED_SEEKER.x && z == PENNED_SEEKER.z);
            w.fogged[x][z] = true;
        }
    w.seeker = PENNED_SEEKER;
    w.target = SWEEP_TARGET;
    w.fogOfWar = fogOfWar;
    world = w;
    revealAround(w.seeker);
    out.push_back(world);
}

// What every world of a class must give: a step, no step, or either.
enum class Expect { ANY, MOVES, STAYS };

struct WorldClass {
    const char* name;
    void (*build)(std::vector<World>&, bool);
    Expect expect;
};

const WorldClass WORLD_CLASSES[] = {
    {"typical", addPlayedWorlds, Expect::ANY},
    {"detour", addDetourWorld, Expect::MOVES},
    {"no-route", addSweepWorld, Expect::STAYS},
};

// Runs both searches on every world; prints the first disagreement and
// returns false. A world class that does not do what it is built for (a
// detour with no route, a sweep that finds one) counts as a failure too.
bool searchesAgree(const char* label, const std::vector<World>& worlds, Expect expect)
{
    for (size_t i = 0; i < worlds.size(); ++i) {
        world = worlds[i];
        Cell a = findNextStep(world.seeker, world.target);
        Cell b = heapNextStep(world.seeker, world.target);
        bool stays = sameCell(a, world.seeker);
        if (!sameCell(a, b) || (expect == Expect::MOVES && stays) ||
            (expect == Expect::STAYS && !stays)) {
            fprintf(stderr,
                    "%s world %zu: seeker (%d, %d), target (%d, %d): fogseek gives (%d, %d), "
                    "heap gives (%d, %d)\n",
                    label, i, world.seeker.x, world.seeker.z, world.target.x, world.target.z, a.x,
                    a.z, b.x, b.z);
            return false;
        }
    }
    return true;
}

void runSearches(benchmark::State& state, const std::vector<World>* worlds, SearchFunction find)
{
    for (auto _ : state)
        for (const World& w : *worlds) {
            world = w;
            Cell next = find(w.seeker, w.target);
            benchmark::DoNotOptimize(next);
        }
    state.SetItemsProcessed(state.iterations() * (int64_t)worlds->size());
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // Built once and kept for the whole run: the benchmarks point into it.
    static std::vector<World> worldSets[std::size(WORLD_CLASSES)][std::size(FOG_MODES)];
    bool agree = true;
    for (size_t c = 0; c < std::size(WORLD_CLASSES); ++c)
        for (size_t f = 0; f < std::size(FOG_MODES); ++f) {
            std::vector<World>& worlds = worldSets[c][f];
            WORLD_CLASSES[c].build(worlds, FOG_MODES[f].fogOfWar);
            std::string group =
                std::string("search/") + WORLD_CLASSES[c].name + "/" + FOG_MODES[f].name;
            agree = searchesAgree(group.c_str(), worlds, WORLD_CLASSES[c].expect) && agree;
            fprintf(stderr, "%s: %zu worlds\n", group.c_str(), worlds.size());
            for (const SearchImpl& impl : IMPLS)
                benchmark::RegisterBenchmark((group + "/" + impl.name).c_str(), runSearches,
                                             &worlds, impl.find)
                    ->Unit(benchmark::kMicrosecond);
        }
    if (!agree) {
        fprintf(stderr, "the two searches disagree; nothing was timed\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
