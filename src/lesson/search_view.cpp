// The searches the lesson shows beside its plan: each estimate's record,
// kept from the last refresh, and the state of the watched one, worked out
// by replaying its record up to the watched selection.
#include "lesson/search_view.h"

#include "world/world.h"

namespace {

constexpr int CELL_COUNT = GRID_SIZE * GRID_SIZE;
constexpr int NONE = -1;
constexpr Cell NO_CELL{NONE, NONE};
// A pawn that can reach fewer cells than this is shut in; see noRouteFor.
constexpr int SHUT_IN_BELOW = CELL_COUNT / 4;

// One cell of the watched search.
struct WatchedCell {
    WatchState state;
    int g, h, f;
    Cell parent;
    bool taken;
    bool reachedNow;
};

SearchRecord records[ESTIMATE_COUNT];
Shortest shortestKept;
NoRoute noRoute;
int watchedEstimate = ESTIMATE_PROGRAM;
int watchedPosition;
WatchedCell watched[GRID_SIZE][GRID_SIZE];

bool onGrid(int x, int z)
{
    return x >= 0 && x < GRID_SIZE && z >= 0 && z < GRID_SIZE;
}

bool validEstimate(int estimate)
{
    return estimate >= 0 && estimate < ESTIMATE_COUNT;
}

const SearchSelection* selectionAt(int estimate, int index)
{
    if (!validEstimate(estimate) || index < 0 || index >= records[estimate].selections)
        return nullptr;
    return &records[estimate].selection[index];
}

int closedCount(const Plan& plan)
{
    int count = 0;
    for (const auto& row : plan.closed)
        for (bool closed : row)
            count += closed ? 1 : 0;
    return count;
}

int cellNumber(Cell c)
{
    return c.x * GRID_SIZE + c.z;
}

void reach(Cell c, int g, int h, Cell parent)
{
    WatchedCell& w = watched[c.x][c.z];
    w.state = WATCH_OPEN;
    w.g = g;
    w.h = h;
    w.f = g + h;
    w.parent = parent;
}

// Before any selection the open set holds the start alone; each selection
// then closes its cell and opens or improves its neighbours, as the search
// did.
void replay(const SearchRecord& record, int position)
{
    for (auto& row : watched)
        for (WatchedCell& w : row)
            w = WatchedCell{WATCH_NOT_REACHED, NONE, NONE, NONE, NO_CELL, false, false};
    if (record.selections == 0)
        return;
    const SearchSelection& start = record.selection[0];
    reach(start.cell, start.g, start.h, NO_CELL);
    for (int i = 0; i < position; ++i) {
        const SearchSelection& s = record.selection[i];
        watched[s.cell.x][s.cell.z].state = WATCH_CLOSED;
        for (int k = 0; k < s.reachedCount; ++k)
            reach(s.reached[k].cell, s.reached[k].g, s.reached[k].h, s.cell);
    }
    if (position == 0)
        return;
    const SearchSelection& last = record.selection[position - 1];
    watched[last.cell.x][last.cell.z].taken = true;
    for (int k = 0; k < last.reachedCount; ++k)
        watched[last.reached[k].cell.x][last.reached[k].cell.z].reachedNow = true;
}

// How many cells the planner could walk to from FROM, by its move rule,
// FROM itself included.
int reachableFrom(Cell from)
{
    bool seen[GRID_SIZE][GRID_SIZE] = {};
    Cell queue[CELL_COUNT];
    int count = 0;
    queue[count++] = from;
    seen[from.x][from.z] = true;
    for (int next = 0; next < count; ++next) {
        Cell c = queue[next];
        for (int x = c.x - 1; x <= c.x + 1; ++x)
            for (int z = c.z - 1; z <= c.z + 1; ++z) {
                if (!onGrid(x, z) || seen[x][z] || !plannerMayStep(c, Cell{x, z}))
                    continue;
                seen[x][z] = true;
                queue[count++] = Cell{x, z};
            }
    }
    return count;
}

// With no route, each pawn's side of the crates as the seeker knows them is
// counted: a pawn that reaches fewer than a quarter of the grid, and fewer
// cells than the other, is the one shut in (the target, when both reach as
// few); when both reach at least a quarter, the crates divide the grid.
NoRoute noRouteFor(const Plan& plan)
{
    if (plan.reachable)
        return NO_ROUTE_FOUND;
    int seekerSide = reachableFrom(world.seeker);
    int targetSide = reachableFrom(world.target);
    if (seekerSide >= SHUT_IN_BELOW && targetSide >= SHUT_IN_BELOW)
        return NO_ROUTE_CRATES_DIVIDE;
    return seekerSide < targetSide ? NO_ROUTE_SEEKER_SHUT_IN : NO_ROUTE_TARGET_SHUT_IN;
}

}  // namespace

void searchViewRefresh(const Shortest& shortest)
{
    for (int e = 0; e < ESTIMATE_COUNT; ++e)
        recordSearch(world.seeker, world.target, static_cast<SearchEstimate>(e), records[e]);
    shortestKept = shortest;
    noRoute = noRouteFor(records[ESTIMATE_PROGRAM].plan);
    searchWatch(watchedEstimate, records[watchedEstimate].selections);
}

// The page hands every argument across as a plain number (see the header):
// each is checked for its own range here, which is what keeps them apart.
// NOLINTBEGIN(bugprone-easily-swappable-parameters)
int searchNumber(int estimate, int field)
{
    if (!validEstimate(estimate))
        return NONE;
    const SearchRecord& r = records[estimate];
    switch (field) {
    case SEARCH_SELECTIONS: return r.selections;
    case SEARCH_REACHABLE: return r.plan.reachable ? 1 : 0;
    case SEARCH_STEPS: return r.plan.steps;
    case SEARCH_COST: return r.plan.cost;
    case SEARCH_CLOSED: return closedCount(r.plan);
    default: return NONE;
    }
}

int searchRouteCell(int estimate, int index)
{
    if (!validEstimate(estimate) || index < 0 || index >= records[estimate].plan.steps)
        return NONE;
    return cellNumber(records[estimate].plan.route[index]);
}

int searchSelection(int estimate, int index, int field)
{
    const SearchSelection* s = selectionAt(estimate, index);
    if (s == nullptr)
        return NONE;
    switch (field) {
    case SELECTION_X: return s->cell.x;
    case SELECTION_Z: return s->cell.z;
    case SELECTION_G: return s->g;
    case SELECTION_H: return s->h;
    case SELECTION_F: return s->f;
    case SELECTION_PARENT_X: return s->parent.x;
    case SELECTION_PARENT_Z: return s->parent.z;
    case SELECTION_TIES: return s->ties;
    case SELECTION_REACHED: return s->reachedCount;
    default: return NONE;
    }
}

int searchSelectionReached(int estimate, int index, int k, int field)
{
    const SearchSelection* s = selectionAt(estimate, index);
    if (s == nullptr || k < 0 || k >= s->reachedCount)
        return NONE;
    const SearchReach& r = s->reached[k];
    switch (field) {
    case REACHED_X: return r.cell.x;
    case REACHED_Z: return r.cell.z;
    case REACHED_G: return r.g;
    case REACHED_H: return r.h;
    case REACHED_F: return r.f;
    case REACHED_IMPROVED: return r.improved ? 1 : 0;
    default: return NONE;
    }
}

int searchWatch(int estimate, int position)
{
    if (!validEstimate(estimate))
        return NONE;
    int selections = records[estimate].selections;
    watchedEstimate = estimate;
    watchedPosition = position < 0 ? 0 : (position > selections ? selections : position);
    replay(records[estimate], watchedPosition);
    return watchedPosition;
}

int searchWatchCell(int x, int z, int field)
{
    if (!onGrid(x, z))
        return NONE;
    const WatchedCell& w = watched[x][z];
    switch (field) {
    case WATCH_STATE: return w.state;
    case WATCH_G: return w.g;
    case WATCH_H: return w.h;
    case WATCH_F: return w.f;
    case WATCH_PARENT_X: return w.parent.x;
    case WATCH_PARENT_Z: return w.parent.z;
    case WATCH_TAKEN: return w.taken ? 1 : 0;
    case WATCH_REACHED_NOW: return w.reachedNow ? 1 : 0;
    default: return NONE;
    }
}

// NOLINTEND(bugprone-easily-swappable-parameters)

int shortestRouteCell(int index)
{
    if (index < 0 || index >= shortestKept.steps)
        return NONE;
    return cellNumber(shortestKept.route[index]);
}

int noRouteReason()
{
    return noRoute;
}
