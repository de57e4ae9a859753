// A* run backwards from the target, so the seeker's parent is its next step,
// and the parents from there on are the rest of the route.
// There is no priority queue: every selection scans the keys of all cells,
// eight at a time where the compiler has vector types, and takes the first
// lowest, as a plain scan would.
#include "path/path.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// GCC and Clang give one scan for every target (SSE2, NEON and the rest)
// through their generic vector types; the lane arithmetic below counts the
// first key as the lowest-addressed byte. Other compilers get the plain scan,
// and FOGSEEK_PLAIN_SCAN forces it so that it can be tested and timed here.
#if defined(__has_builtin) && !defined(FOGSEEK_PLAIN_SCAN) && defined(__BYTE_ORDER__)
#if __has_builtin(__builtin_convertvector) && __has_builtin(__builtin_shufflevector) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define FOGSEEK_VECTOR_SCAN
#endif
#endif

// The key scan and the blocking run inside the one search loop that
// findNextStep runs: called from each of the search's compiled forms, a
// compiler would otherwise keep them out of line and the program's search
// would pay a call per selection. The searches that are recorded, run only
// for showing, share one copy of each, out of line, so that the page's
// WebAssembly carries one scan for them, not three.
#if defined(__GNUC__)
#define FOGSEEK_IN_THE_LOOP inline __attribute__((always_inline))
#define FOGSEEK_OUT_OF_LINE __attribute__((noinline))
#else
#define FOGSEEK_IN_THE_LOOP inline
#define FOGSEEK_OUT_OF_LINE
#endif

namespace {

constexpr int CELL_COUNT = GRID_SIZE * GRID_SIZE;
constexpr int HEURISTIC_FACTOR = 10;
constexpr int START_COST = 0;
constexpr int LAST_INDEX = GRID_SIZE - 1;

// A cell outside the open set carries this key, above any real fCost: a route
// has fewer than CELL_COUNT diagonal steps and each estimate tops out at its
// value between opposite corners.
constexpr int16_t NOT_OPEN = INT16_MAX;

// Each estimate's largest value on the grid, reached at opposite corners.
constexpr int largestEstimate(SearchEstimate e)
{
    switch (e) {
    case ESTIMATE_PROGRAM: return HEURISTIC_FACTOR * 2 * LAST_INDEX;
    case ESTIMATE_NEVER_OVER: return DIAGONAL_STEP_COST * LAST_INDEX;
    default: return 0;
    }
}
static_assert(CELL_COUNT * DIAGONAL_STEP_COST + largestEstimate(ESTIMATE_PROGRAM) < NOT_OPEN,
              "the program's fCost must fit below the 16-bit sentinel");
static_assert(CELL_COUNT * DIAGONAL_STEP_COST + largestEstimate(ESTIMATE_NEVER_OVER) < NOT_OPEN,
              "the never-over fCost must fit below the 16-bit sentinel");
static_assert(CELL_COUNT * DIAGONAL_STEP_COST + largestEstimate(ESTIMATE_NONE) < NOT_OPEN,
              "a bare gCost must fit below the 16-bit sentinel");

// The search's own grids carry a border one cell wide that can never be
// entered, so a neighbour needs no bounds test and nothing outside the world's
// 0..19 is ever read.
constexpr int PADDED_SIZE = GRID_SIZE + 2;
constexpr int PADDED_COUNT = PADDED_SIZE * PADDED_SIZE;
// The vector scan reads the keys 16 bytes at a time, from a 16-byte boundary.
constexpr int KEY_ALIGNMENT = 16;

struct Neighbour {
    int dx, dz;
    int padded;  // offset in the bordered grid
    int key;     // offset in the key grid
    int32_t stepCost;
};

// In ascending x, then z, as the expansion visits them.
constexpr Neighbour NEIGHBOURS[] = {
    {-1, -1, -PADDED_SIZE - 1, -GRID_SIZE - 1, DIAGONAL_STEP_COST},
    {-1, 0, -PADDED_SIZE, -GRID_SIZE, STRAIGHT_STEP_COST},
    {-1, 1, -PADDED_SIZE + 1, -GRID_SIZE + 1, DIAGONAL_STEP_COST},
    {0, -1, -1, -1, STRAIGHT_STEP_COST},
    {0, 1, 1, 1, STRAIGHT_STEP_COST},
    {1, -1, PADDED_SIZE - 1, GRID_SIZE - 1, DIAGONAL_STEP_COST},
    {1, 0, PADDED_SIZE, GRID_SIZE, STRAIGHT_STEP_COST},
    {1, 1, PADDED_SIZE + 1, GRID_SIZE + 1, DIAGONAL_STEP_COST},
};

struct Search {
    // True for a cell that may not be entered, for a closed cell and for the
    // border: the one test a neighbour must pass before anything else.
    bool blocked[PADDED_COUNT];
    // In scan order (x outer, z inner), the fCost (gCost plus estimate) of
    // each open, unclosed cell and NOT_OPEN for every other. A cell's gCost
    // is its key less its estimate, so no other cost is kept, and a cell not
    // yet open needs no flag: any route to it beats NOT_OPEN.
    alignas(KEY_ALIGNMENT) int16_t selectKey[CELL_COUNT];
    Cell parent[CELL_COUNT];
};

int paddedIndex(int x, int z)
{
    return (x + 1) * PADDED_SIZE + z + 1;
}

int keyIndex(int x, int z)
{
    return x * GRID_SIZE + z;
}

#if defined(FOGSEEK_VECTOR_SCAN)

constexpr int KEY_LANES = 8;
constexpr int KEY_VECTORS = CELL_COUNT / KEY_LANES;
constexpr int GROUP_VECTORS = 5;
constexpr int KEY_GROUPS = KEY_VECTORS / GROUP_VECTORS;
static_assert(CELL_COUNT % KEY_LANES == 0, "the key scan works in whole vectors");
static_assert(KEY_VECTORS % GROUP_VECTORS == 0, "the key scan works in whole groups");
// A group's minimum is written out over its five vectors: as a loop, GCC keeps
// the groups' minima in memory and the scan takes a third longer.
// NOLINTNEXTLINE(readability-magic-numbers): the count of the terms selectIndex writes out
static_assert(GROUP_VECTORS == 5, "a group's minimum is written out for five vectors");

using KeyVector = int16_t __attribute__((vector_size(KEY_LANES * sizeof(int16_t))));
using LaneFlags = int8_t __attribute__((vector_size(KEY_LANES)));
constexpr int LANE_FLAG_BITS = 8;

KeyVector keyVector(const int16_t* key, int v)
{
    KeyVector k;
    memcpy(&k, key + static_cast<ptrdiff_t>(v) * KEY_LANES, sizeof k);
    return k;
}

KeyVector lower(KeyVector a, KeyVector b)
{
    return a < b ? a : b;
}

// One byte per lane, the first lane lowest: all ones where the keys equal the
// lowest key, so the first such lane is the lowest set bit over eight.
uint64_t lanesHolding(KeyVector keys, KeyVector lowest)
{
    LaneFlags flags = __builtin_convertvector(keys == lowest, LaneFlags);
    uint64_t bits = 0;
    memcpy(&bits, &flags, sizeof bits);
    return bits;
}

// Index of the first lowest key, or -1 when every key is NOT_OPEN. The keys
// are taken in groups whose minima are independent of each other, so the
// loads do not wait on one long chain; the lowest key is then looked for in
// the first group that holds it, and only within that group.
FOGSEEK_IN_THE_LOOP int selectIndex(const int16_t* key)
{
    KeyVector groupLow[KEY_GROUPS];
    for (int g = 0; g < KEY_GROUPS; ++g) {
        int v = g * GROUP_VECTORS;
        groupLow[g] = lower(lower(lower(keyVector(key, v), keyVector(key, v + 1)),
                                  lower(keyVector(key, v + 2), keyVector(key, v + 3))),
                            keyVector(key, v + 4));
    }
    KeyVector low = groupLow[0];
    for (int g = 1; g < KEY_GROUPS; ++g)
        low = lower(low, groupLow[g]);
    // Halves, quarters, then neighbouring lanes: every lane ends up holding
    // the lowest key.
    // NOLINTBEGIN(readability-magic-numbers): lane numbers, read as the permutation they spell
    low = lower(low, __builtin_shufflevector(low, low, 4, 5, 6, 7, 0, 1, 2, 3));
    low = lower(low, __builtin_shufflevector(low, low, 2, 3, 0, 1, 6, 7, 4, 5));
    low = lower(low, __builtin_shufflevector(low, low, 1, 0, 3, 2, 5, 4, 7, 6));
    // NOLINTEND(readability-magic-numbers)
    if (low[0] == NOT_OPEN)
        return -1;
    int g = 0;
    while (lanesHolding(groupLow[g], low) == 0)
        ++g;
    for (int v = g * GROUP_VECTORS;; ++v) {
        uint64_t bits = lanesHolding(keyVector(key, v), low);
        if (bits != 0)
            return v * KEY_LANES + __builtin_ctzll(bits) / LANE_FLAG_BITS;
    }
}

#else

// Each row's lowest key, then the lowest of those and its first place: short
// loops that a compiler may still vectorise, and the first place is sought in
// one row only.
FOGSEEK_IN_THE_LOOP int selectIndex(const int16_t* key)
{
    int16_t rowLow[GRID_SIZE];
    for (int x = 0; x < GRID_SIZE; ++x) {
        rowLow[x] = NOT_OPEN;
        for (int z = 0; z < GRID_SIZE; ++z)
            rowLow[x] = key[keyIndex(x, z)] < rowLow[x] ? key[keyIndex(x, z)] : rowLow[x];
    }
    int16_t lowest = NOT_OPEN;
    for (int16_t low : rowLow)
        lowest = low < lowest ? low : lowest;
    if (lowest == NOT_OPEN)
        return -1;
    int x = 0;
    while (rowLow[x] != lowest)
        ++x;
    int i = keyIndex(x, 0);
    while (key[i] != lowest)
        ++i;
    return i;
}

#endif

// A fogged cell may be entered in fog of war whatever it holds. The start
// cell is opened without this test and closed before any neighbour could
// look at it. Worked out on a row of bytes, which compiles to vectors where
// a row of bools would not.
FOGSEEK_IN_THE_LOOP void blockUnenterable(Search& s)
{
    memset(s.blocked, 1, sizeof s.blocked);
    const uint8_t fogMask = world.fogOfWar ? 1 : 0;
    for (int x = 0; x < GRID_SIZE; ++x) {
        uint8_t walkable[GRID_SIZE];
        uint8_t fogged[GRID_SIZE];
        uint8_t blocked[GRID_SIZE];
        memcpy(walkable, world.walkable[x], sizeof walkable);
        memcpy(fogged, world.fogged[x], sizeof fogged);
        for (int z = 0; z < GRID_SIZE; ++z)
            blocked[z] = static_cast<uint8_t>((walkable[z] | (fogged[z] & fogMask)) ^ 1);
        memcpy(&s.blocked[paddedIndex(x, 0)], blocked, sizeof blocked);
    }
}

FOGSEEK_OUT_OF_LINE int selectIndexOutOfLine(const int16_t* key)
{
    return selectIndex(key);
}

FOGSEEK_OUT_OF_LINE void blockUnenterableOutOfLine(Search& s)
{
    blockUnenterable(s);
}

int distance(int a, int b)
{
    return a > b ? a - b : b - a;
}

// The estimate of the cost from A to B that the search runs with.
template <SearchEstimate E>
int32_t estimate(Cell a, Cell b)
{
    if constexpr (E == ESTIMATE_PROGRAM) {
        return pathHeuristic(a, b);
    } else if constexpr (E == ESTIMATE_NEVER_OVER) {
        int dx = distance(a.x, b.x);
        int dz = distance(a.z, b.z);
        int diagonals = std::min(dx, dz);
        return DIAGONAL_STEP_COST * diagonals + STRAIGHT_STEP_COST * (std::max(dx, dz) - diagonals);
    } else {
        return 0;
    }
}

// The search's record when nobody asks for one: the notes below vanish for
// it, so findNextStep runs exactly the search it would without recording.
struct NoRecord {};

template <typename Record>
constexpr bool RECORDING = !std::is_same_v<Record, NoRecord>;

template <SearchEstimate E>
void noteTaken(NoRecord& /*record*/, const Search& /*s*/, int /*i*/, Cell /*c*/, Cell /*seeker*/)
{
}

void noteReached(NoRecord& /*record*/, Cell /*c*/, int32_t /*g*/, int32_t /*h*/, bool /*improved*/) {}

// Writes the selection of the cell C at key index I into RECORD, before the
// search closes it.
template <SearchEstimate E>
void noteTaken(SearchRecord& record, const Search& s, int i, Cell c, Cell seeker)
{
    int32_t h = estimate<E>(c, seeker);
    int16_t f = s.selectKey[i];
    int ties = 0;
    for (int16_t key : s.selectKey)
        ties += key == f ? 1 : 0;
    // The first selection is the target's cell, which has no parent.
    Cell parent = record.selections == 0 ? Cell{-1, -1} : s.parent[i];
    SearchSelection& taken = record.selection[record.selections++];
    taken = SearchSelection{c, f - h, h, f, parent, ties, 0, {}};
}

// Writes a neighbour the last selection opened or improved into RECORD.
void noteReached(SearchRecord& record, Cell c, int32_t g, int32_t h, bool improved)
{
    SearchSelection& taken = record.selection[record.selections - 1];
    taken.reached[taken.reachedCount++] = SearchReach{c, g, h, g + h, improved};
}

// The move rule, for the planner and the cheapest route alike: a step from
// the cell at key index KC to its neighbour N is allowed when N's cell may be
// entered (which each search says for itself, the planner from the fog) and
// the step does not squeeze between two boxes that meet at a corner. The
// corner test reads the true terrain whatever the fog says, seen or not. For
// a straight step the two cells are C and N.
bool stepAllowed(bool enterable, int kc, const Neighbour& n)
{
    const bool* walkable = &world.walkable[0][0];
    return enterable && (walkable[kc + n.dz] || walkable[kc + n.dx * GRID_SIZE]);
}

// Opens or improves the neighbour N of c, whose gCost is g, telling RECORD.
template <SearchEstimate E, typename Record>
FOGSEEK_IN_THE_LOOP void reachNeighbour(Search& s, Cell c, int32_t g, Cell seeker, Record& record, const Neighbour& n)
{
    int kc = keyIndex(c.x, c.z);
    if (!stepAllowed(!s.blocked[paddedIndex(c.x, c.z) + n.padded], kc, n))
        return;
    // Both keys carry the same estimate, so they compare as the costs do; an
    // equal cost keeps the earlier parent.
    int kn = kc + n.key;
    Cell reached{c.x + n.dx, c.z + n.dz};
    int32_t h = estimate<E>(reached, seeker);
    int32_t key = g + n.stepCost + h;
    if (key >= s.selectKey[kn])
        return;
    noteReached(record, reached, key - h, h, s.selectKey[kn] != NOT_OPEN);
    s.selectKey[kn] = static_cast<int16_t>(key);
    s.parent[kn] = c;
}

// Opens or improves the neighbours of c, whose gCost is g, telling RECORD
// of each. In the program's search the loop is unrolled, so that each
// neighbour's offsets and step cost are constants in the code rather than
// loads from the table; the recording searches keep it rolled up, small.
template <SearchEstimate E, typename Record>
void expand(Search& s, Cell c, int32_t g, Cell seeker, Record& record)
{
    if constexpr (!RECORDING<Record>) {
#if defined(__GNUC__)
#pragma GCC unroll 8
#endif
        for (const Neighbour& n : NEIGHBOURS)
            reachNeighbour<E>(s, c, g, seeker, record, n);
    } else {
#if defined(__GNUC__)
#pragma GCC unroll 1
#endif
        for (const Neighbour& n : NEIGHBOURS)
            reachNeighbour<E>(s, c, g, seeker, record, n);
    }
}


}  // namespace

int pathHeuristic(Cell a, Cell b)
{
    int dx = a.x > b.x ? a.x - b.x : b.x - a.x;
    int dz = a.z > b.z ? a.z - b.z : b.z - a.z;
    return HEURISTIC_FACTOR * (dx + dz);
}

namespace {

// The search proper, shared by findNextStep, planRoute and recordSearch:
// runs until it selects the seeker's cell and returns that cell's key index,
// or -1 when the open set empties first. The seeker's key then holds its
// gCost, as every estimate is 0 there, and every parent on the way back to
// the target is set.
template <SearchEstimate E, typename Record>
int searchToSeeker(Search& s, Cell seeker, Cell target, Record& record)
{
    if constexpr (RECORDING<Record>)
        blockUnenterableOutOfLine(s);
    else
        blockUnenterable(s);
    for (int16_t& key : s.selectKey)
        key = NOT_OPEN;

    // The start is the target's cell, used whatever it holds; it has no parent.
    s.selectKey[keyIndex(target.x, target.z)] = static_cast<int16_t>(START_COST + estimate<E>(target, seeker));

    for (;;) {
        int i = RECORDING<Record> ? selectIndexOutOfLine(s.selectKey) : selectIndex(s.selectKey);
        if (i < 0)
            return -1;
        Cell c{i / GRID_SIZE, i % GRID_SIZE};
        noteTaken<E>(record, s, i, c, seeker);
        if (c.x == seeker.x && c.z == seeker.z)
            return i;
        int32_t g = s.selectKey[i] - estimate<E>(c, seeker);
        s.blocked[paddedIndex(c.x, c.z)] = true;
        s.selectKey[i] = NOT_OPEN;
        expand<E>(s, c, g, seeker, record);
    }
}

bool enterable(int x, int z)
{
    return world.walkable[x][z] || (world.fogOfWar && world.fogged[x][z]);
}

}  // namespace

Cell findNextStep(Cell seeker, Cell target)
{
    if (seeker.x == target.x && seeker.z == target.z)
        return seeker;

    // The search writes every entry it reads; zeroing its 4 KB first would slow every search.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
    Search s;
    NoRecord none;
    int i = searchToSeeker<ESTIMATE_PROGRAM>(s, seeker, target, none);
    return i < 0 ? seeker : s.parent[i];
}

namespace {

template <SearchEstimate E, typename Record>
void planWith(Cell seeker, Cell target, Plan& plan, Record& record)
{
    memset(plan.closed, 0, sizeof plan.closed);
    plan.reachable = true;
    plan.steps = 0;
    plan.cost = 0;
    if (seeker.x == target.x && seeker.z == target.z)
        return;

    // The search writes every entry it reads; zeroing its 4 KB first would slow every search.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init)
    Search s;
    int found = searchToSeeker<E>(s, seeker, target, record);
    // A closed cell is the one kind that the search blocks while it runs; the
    // start and the seeker's cell are closed on selection whatever they hold.
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            plan.closed[x][z] = s.blocked[paddedIndex(x, z)] && enterable(x, z);
    plan.closed[target.x][target.z] = true;
    if (found < 0) {
        plan.reachable = false;
        return;
    }
    plan.closed[seeker.x][seeker.z] = true;
    plan.cost = s.selectKey[found];
    // Each parent leads one step nearer the target, and the target, the start,
    // has none: the walk ends there after at most one visit of every cell.
    Cell c = s.parent[found];
    for (;;) {
        plan.route[plan.steps++] = c;
        if ((c.x == target.x && c.z == target.z) || plan.steps == CELL_COUNT)
            return;
        c = s.parent[keyIndex(c.x, c.z)];
    }
}

}  // namespace

void planRoute(Cell seeker, Cell target, Plan& plan)
{
    NoRecord none;
    planWith<ESTIMATE_PROGRAM>(seeker, target, plan, none);
}

bool plannerMayStep(Cell from, Cell to)
{
    return enterable(to.x, to.z) && (world.walkable[from.x][to.z] || world.walkable[to.x][from.z]);
}

void recordSearch(Cell seeker, Cell target, SearchEstimate estimate, SearchRecord& record)
{
    record.selections = 0;
    switch (estimate) {
    case ESTIMATE_NEVER_OVER: planWith<ESTIMATE_NEVER_OVER>(seeker, target, record.plan, record); break;
    case ESTIMATE_NONE: planWith<ESTIMATE_NONE>(seeker, target, record.plan, record); break;
    default: planWith<ESTIMATE_PROGRAM>(seeker, target, record.plan, record); break;
    }
}

namespace {

constexpr int32_t UNREACHED = INT32_MAX;

// The cheapest cell that is reached and not yet done, its key put in `best`;
// {-1, -1} when there is none.
Cell cheapestReached(const int32_t (&key)[GRID_SIZE][GRID_SIZE], const bool (&done)[GRID_SIZE][GRID_SIZE],
                     int32_t& best)
{
    Cell c{-1, -1};
    best = UNREACHED;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            if (!done[x][z] && key[x][z] < best) {
                best = key[x][z];
                c = Cell{x, z};
            }
    return c;
}

}  // namespace

// Dijkstra's search over the true terrain, run like the planner from the
// target's cell, with a plain scan for the cheapest open cell: 400 cells need
// no queue. A cell's key orders by cost first and steps second, and its
// parent is the cell its key came from, so the parents from the seeker on
// walk the very route the key counts.
Shortest shortestRoute(Cell seeker, Cell target)
{
    constexpr int STEP_BITS = 10;
    static_assert((1 << STEP_BITS) > CELL_COUNT, "a route's steps fit below its cost");
    int32_t key[GRID_SIZE][GRID_SIZE];
    bool done[GRID_SIZE][GRID_SIZE];
    Cell parent[GRID_SIZE][GRID_SIZE];
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z) {
            key[x][z] = UNREACHED;
            done[x][z] = false;
        }
    key[target.x][target.z] = 0;
    Shortest result{};
    for (;;) {
        int32_t best = UNREACHED;
        Cell c = cheapestReached(key, done, best);
        if (c.x < 0)
            return result;
        if (c.x == seeker.x && c.z == seeker.z)
            break;
        done[c.x][c.z] = true;
        for (const Neighbour& n : NEIGHBOURS) {
            int nx = c.x + n.dx;
            int nz = c.z + n.dz;
            if (nx < 0 || nx > LAST_INDEX || nz < 0 || nz > LAST_INDEX || done[nx][nz] ||
                !stepAllowed(world.walkable[nx][nz], keyIndex(c.x, c.z), n))
                continue;
            int32_t k = best + (n.stepCost << STEP_BITS) + 1;
            if (k < key[nx][nz]) {
                key[nx][nz] = k;
                parent[nx][nz] = c;
            }
        }
    }
    result.reachable = true;
    result.steps = key[seeker.x][seeker.z] & ((1 << STEP_BITS) - 1);
    result.cost = key[seeker.x][seeker.z] >> STEP_BITS;
    Cell c = seeker;
    for (int i = 0; i < result.steps; ++i) {
        c = parent[c.x][c.z];
        result.route[i] = c;
    }
    return result;
}
