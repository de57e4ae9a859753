// A* run backwards from the target, so the seeker's parent is its next step.
// There is no priority queue: every selection scans the keys of all cells,
// eight at a time, and takes the first lowest, as a plain scan would.
#include "path/path.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int CELL_COUNT = GRID_SIZE * GRID_SIZE;
constexpr int HEURISTIC_FACTOR = 10;
constexpr int START_COST = 0;
constexpr int LAST_INDEX = GRID_SIZE - 1;

// A cell outside the open set carries this key, above any real fCost: a route
// has fewer than CELL_COUNT diagonal steps and the estimate tops out at the
// grid's full Manhattan span.
constexpr int16_t NOT_OPEN = INT16_MAX;
static_assert(CELL_COUNT * DIAGONAL_STEP_COST + HEURISTIC_FACTOR * 2 * LAST_INDEX < NOT_OPEN,
              "fCost must fit below the 16-bit sentinel");

constexpr int KEY_LANES = 8;
constexpr int KEY_VECTORS = CELL_COUNT / KEY_LANES;
constexpr int GROUP_VECTORS = 5;
constexpr int KEY_GROUPS = KEY_VECTORS / GROUP_VECTORS;
static_assert(CELL_COUNT % KEY_LANES == 0, "the key scan works in whole vectors");
static_assert(KEY_VECTORS % GROUP_VECTORS == 0, "the key scan works in whole groups");

// The search's own grids carry a border one cell wide that can never be
// entered, so a neighbour needs no bounds test and nothing outside the world's
// 0..19 is ever read.
constexpr int PADDED_SIZE = GRID_SIZE + 2;
constexpr int PADDED_COUNT = PADDED_SIZE * PADDED_SIZE;

struct Neighbour {
    int dx, dz;
    int padded;  // offset in the bordered grids
    int32_t stepCost;
};

// In ascending x, then z, as the expansion visits them.
constexpr Neighbour NEIGHBOURS[] = {
    {-1, -1, -PADDED_SIZE - 1, DIAGONAL_STEP_COST},
    {-1, 0, -PADDED_SIZE, STRAIGHT_STEP_COST},
    {-1, 1, -PADDED_SIZE + 1, DIAGONAL_STEP_COST},
    {0, -1, -1, STRAIGHT_STEP_COST},
    {0, 1, 1, STRAIGHT_STEP_COST},
    {1, -1, PADDED_SIZE - 1, DIAGONAL_STEP_COST},
    {1, 0, PADDED_SIZE, STRAIGHT_STEP_COST},
    {1, 1, PADDED_SIZE + 1, DIAGONAL_STEP_COST},
};

struct Search {
    // True for a cell that may not be entered, for a closed cell and for the
    // border: the one test a neighbour must pass before anything else.
    bool blocked[PADDED_COUNT];
    bool isOpen[PADDED_COUNT];
    int32_t gCost[PADDED_COUNT];
    Cell parent[PADDED_COUNT];
    // The fCost (gCost plus estimate) of each open, unclosed cell in scan
    // order (x outer, z inner), NOT_OPEN elsewhere.
    alignas(16) int16_t selectKey[CELL_COUNT];
};

int paddedIndex(int x, int z)
{
    return (x + 1) * PADDED_SIZE + z + 1;
}

int keyIndex(int x, int z)
{
    return x * GRID_SIZE + z;
}

#if defined(__SSE2__)

bool holds(__m128i keys, __m128i lowest)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi16(keys, lowest)) != 0;
}

// Index of the first lowest key, or -1 when every key is NOT_OPEN. The keys
// are taken in groups whose minima are independent of each other, so the
// loads do not wait on one long chain; the lowest key is then looked for in
// the first group that holds it, and only within that group.
int selectIndex(const int16_t* key)
{
    const __m128i* v = (const __m128i*)key;
    __m128i groupLow[KEY_GROUPS];
    for (int g = 0; g < KEY_GROUPS; ++g) {
        const __m128i* p = v + g * GROUP_VECTORS;
        groupLow[g] = _mm_min_epi16(_mm_min_epi16(_mm_min_epi16(p[0], p[1]), _mm_min_epi16(p[2], p[3])), p[4]);
    }
    __m128i low = groupLow[0];
    for (int g = 1; g < KEY_GROUPS; ++g)
        low = _mm_min_epi16(low, groupLow[g]);
    low = _mm_min_epi16(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(1, 0, 3, 2)));
    low = _mm_min_epi16(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 3, 0, 1)));
    low = _mm_min_epi16(low, _mm_shufflelo_epi16(low, _MM_SHUFFLE(2, 3, 0, 1)));
    if ((int16_t)_mm_cvtsi128_si32(low) == NOT_OPEN)
        return -1;
    const __m128i lowest = _mm_shuffle_epi32(_mm_shufflelo_epi16(low, 0), 0);
    int g = 0;
    while (!holds(groupLow[g], lowest))
        ++g;
    for (int i = g * GROUP_VECTORS;; ++i) {
        int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v[i], lowest));
        if (mask != 0)
            return i * KEY_LANES + __builtin_ctz((unsigned)mask) / 2;
    }
}

#else

int selectIndex(const int16_t* key)
{
    int best = -1;
    for (int i = 0; i < CELL_COUNT; ++i)
        if (key[i] != NOT_OPEN && (best < 0 || key[i] < key[best]))
            best = i;
    return best;
}

#endif

// A fogged cell may be entered in fog of war whatever it holds. The start
// cell is opened without this test and closed before any neighbour could
// look at it. Worked out as bytes a row at a time, so it compiles to vectors.
void blockUnenterable(Search& s)
{
    memset(s.blocked, 1, sizeof s.blocked);
    const uint8_t fogMask = world.fogOfWar ? 1 : 0;
    for (int x = 0; x < GRID_SIZE; ++x) {
        const uint8_t* walkable = (const uint8_t*)world.walkable[x];
        const uint8_t* fogged = (const uint8_t*)world.fogged[x];
        uint8_t* blocked = (uint8_t*)&s.blocked[paddedIndex(x, 0)];
        for (int z = 0; z < GRID_SIZE; ++z)
            blocked[z] = (uint8_t)((walkable[z] | (fogged[z] & fogMask)) ^ 1);
    }
}

void openCell(Search& s, int x, int z, int32_t g, Cell seeker)
{
    s.gCost[paddedIndex(x, z)] = g;
    s.isOpen[paddedIndex(x, z)] = true;
    s.selectKey[keyIndex(x, z)] = (int16_t)(g + pathHeuristic(Cell{x, z}, seeker));
}

void expand(Search& s, Cell c, Cell seeker)
{
    const bool* walkable = &world.walkable[0][0];
    int pc = paddedIndex(c.x, c.z);
    int kc = keyIndex(c.x, c.z);
    for (const Neighbour& n : NEIGHBOURS) {
        int pn = pc + n.padded;
        if (s.blocked[pn])
            continue;
        // The corner test reads the true terrain whatever the fog says: the
        // search never squeezes between two boxes that meet at a corner,
        // seen or not. For a straight step the two cells are C and N.
        if (!walkable[kc + n.dz] && !walkable[kc + n.dx * GRID_SIZE])
            continue;
        int32_t newG = s.gCost[pc] + n.stepCost;
        // An equal cost keeps the earlier parent, and the key already holds
        // the same estimate.
        if (s.isOpen[pn] && newG >= s.gCost[pn])
            continue;
        s.parent[pn] = c;
        openCell(s, c.x + n.dx, c.z + n.dz, newG, seeker);
    }
}

}  // namespace

int pathHeuristic(Cell a, Cell b)
{
    int dx = a.x > b.x ? a.x - b.x : b.x - a.x;
    int dz = a.z > b.z ? a.z - b.z : b.z - a.z;
    return HEURISTIC_FACTOR * (dx + dz);
}

Cell findNextStep(Cell seeker, Cell target)
{
    if (seeker.x == target.x && seeker.z == target.z)
        return seeker;

    Search s;
    blockUnenterable(s);
    memset(s.isOpen, 0, sizeof s.isOpen);
    for (int i = 0; i < CELL_COUNT; ++i)
        s.selectKey[i] = NOT_OPEN;

    // The start is the target's cell, used whatever it holds; it has no parent.
    openCell(s, target.x, target.z, START_COST, seeker);

    for (;;) {
        int i = selectIndex(s.selectKey);
        if (i < 0)
            return seeker;
        Cell c{i / GRID_SIZE, i % GRID_SIZE};
        s.blocked[paddedIndex(c.x, c.z)] = true;
        s.selectKey[i] = NOT_OPEN;
        if (c.x == seeker.x && c.z == seeker.z)
            return s.parent[paddedIndex(c.x, c.z)];
        expand(s, c, seeker);
    }
}
