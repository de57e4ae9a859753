// A* run backwards from the target, so the seeker's parent is its next step.
// The open set is a pair of flag arrays and every selection scans all cells;
// the scan runs over a 16-bit mirror of the open cells' fCost, eight at a time.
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
static_assert(CELL_COUNT % KEY_LANES == 0, "the key scan works in whole vectors");

struct Search {
    bool isOpen[GRID_SIZE][GRID_SIZE];
    bool isClosed[GRID_SIZE][GRID_SIZE];
    int32_t gCost[GRID_SIZE][GRID_SIZE];
    Cell parent[GRID_SIZE][GRID_SIZE];
    // The fCost (gCost plus estimate) of each open, unclosed cell in scan
    // order (x outer, z inner), NOT_OPEN elsewhere: the first lowest key is
    // the plain scan's choice.
    alignas(16) int16_t selectKey[CELL_COUNT];
};

int keyIndex(int x, int z)
{
    return x * GRID_SIZE + z;
}

int lowerBound(int v)
{
    return v > 0 ? v : 0;
}

int upperBound(int v)
{
    return v < LAST_INDEX ? v : LAST_INDEX;
}

#if defined(__SSE2__)

// Index of the first lowest key, or -1 when every key is NOT_OPEN.
int selectIndex(const int16_t* key)
{
    __m128i low = _mm_set1_epi16(NOT_OPEN);
    for (int i = 0; i < CELL_COUNT; i += KEY_LANES)
        low = _mm_min_epi16(low, _mm_load_si128((const __m128i*)(key + i)));
    low = _mm_min_epi16(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(1, 0, 3, 2)));
    low = _mm_min_epi16(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 3, 0, 1)));
    low = _mm_min_epi16(low, _mm_shufflelo_epi16(low, _MM_SHUFFLE(2, 3, 0, 1)));
    if ((int16_t)_mm_cvtsi128_si32(low) == NOT_OPEN)
        return -1;
    const __m128i lowest = _mm_shuffle_epi32(_mm_shufflelo_epi16(low, 0), 0);
    for (int i = 0;; i += KEY_LANES) {
        __m128i hit = _mm_cmpeq_epi16(_mm_load_si128((const __m128i*)(key + i)), lowest);
        int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return i + __builtin_ctz((unsigned)mask) / 2;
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

void openCell(Search& s, Cell n, int32_t g, Cell seeker)
{
    s.gCost[n.x][n.z] = g;
    s.isOpen[n.x][n.z] = true;
    s.selectKey[keyIndex(n.x, n.z)] = (int16_t)(g + pathHeuristic(n, seeker));
}

bool mayEnter(int x, int z)
{
    return world.walkable[x][z] || (world.fogOfWar && world.fogged[x][z]);
}

// Reads the true terrain whatever the fog says: the search never squeezes
// between two boxes that meet at a corner, seen or not.
bool passesCorner(Cell c, int nx, int nz)
{
    return world.walkable[c.x][nz] || world.walkable[nx][c.z];
}

void expand(Search& s, Cell c, Cell seeker)
{
    for (int nx = lowerBound(c.x - 1); nx <= upperBound(c.x + 1); ++nx)
        for (int nz = lowerBound(c.z - 1); nz <= upperBound(c.z + 1); ++nz) {
            if (s.isClosed[nx][nz] || !mayEnter(nx, nz) || !passesCorner(c, nx, nz))
                continue;
            int step = (nx == c.x || nz == c.z) ? STRAIGHT_STEP_COST : DIAGONAL_STEP_COST;
            int32_t newG = s.gCost[c.x][c.z] + step;
            // An equal cost keeps the earlier parent, and the cell's key
            // already holds the same estimate.
            if (s.isOpen[nx][nz] && newG >= s.gCost[nx][nz])
                continue;
            s.parent[nx][nz] = c;
            openCell(s, Cell{nx, nz}, newG, seeker);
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
    memset(s.isOpen, 0, sizeof s.isOpen);
    memset(s.isClosed, 0, sizeof s.isClosed);
    for (int i = 0; i < CELL_COUNT; ++i)
        s.selectKey[i] = NOT_OPEN;

    // The start is the target's cell, used whatever it holds; it has no parent.
    openCell(s, target, START_COST, seeker);

    for (;;) {
        int i = selectIndex(s.selectKey);
        if (i < 0)
            return seeker;
        Cell c{i / GRID_SIZE, i % GRID_SIZE};
        s.isClosed[c.x][c.z] = true;
        s.selectKey[i] = NOT_OPEN;
        if (c.x == seeker.x && c.z == seeker.z)
            return s.parent[c.x][c.z];
        expand(s, c, seeker);
    }
}
