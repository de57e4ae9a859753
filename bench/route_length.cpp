// Measures how often the seeker's walk is longer than the cheapest route.
// The search's estimate counts every cell of Manhattan distance as 10, so a
// diagonal step that costs 14 is estimated at 20, and the search may settle
// for a dearer route; this walks the program's own worlds click by click, with
// fog of war off, and compares the cost walked with the program's plain
// shortest-route search, which costs every step exactly.
//
// Usage: route_length [WORLDS]  (default 20000 worlds, one per clock second)
// Prints the share of reachable worlds walked on a longer route and the
// largest excess; exits 1 if a walk ever stalls or beats the cheapest route,
// which would mean that one of the two searches is wrong.
#include <cstdio>
#include <cstdlib>

#include "bench/program_world.h"
#include "path/path.h"

namespace {

constexpr int DEFAULT_WORLD_COUNT = 20000;
// 1 January 2026, 00:00:00 UTC: world k is the program's first world at this
// second plus k.
constexpr time_t FIRST_CLOCK_SECOND = 1767225600;
constexpr int UNREACHED = -1;
// No walk on a 20 by 20 grid needs more steps than it has cells.
constexpr int MAX_STEPS = GRID_SIZE * GRID_SIZE;

bool sameCell(Cell a, Cell b)
{
    return a.x == b.x && a.z == b.z;
}

int stepCost(Cell from, Cell to)
{
    return from.x == to.x || from.z == to.z ? STRAIGHT_STEP_COST : DIAGONAL_STEP_COST;
}

// The cost of the walk the program makes, one findNextStep per click, or
// UNREACHED when the seeker stops before the target.
int walkedCost()
{
    int total = 0;
    for (int step = 0; step < MAX_STEPS && !sameCell(world.seeker, world.target); ++step) {
        Cell next = findNextStep(world.seeker, world.target);
        if (sameCell(next, world.seeker))
            return UNREACHED;
        total += stepCost(world.seeker, next);
        world.seeker = next;
        revealAround(next);
    }
    return sameCell(world.seeker, world.target) ? total : UNREACHED;
}

}  // namespace

int main(int argc, char** argv)
{
    int worldCount = argc > 1 ? atoi(argv[1]) : DEFAULT_WORLD_COUNT;
    if (worldCount < 1) {
        fprintf(stderr, "usage: route_length [WORLDS]  (WORLDS at least 1)\n");
        return 2;
    }
    int reachable = 0, longer = 0, largestExcess = 0, faults = 0;
    long excessSum = 0;
    for (int k = 0; k < worldCount; ++k) {
        buildWorldAt(FIRST_CLOCK_SECOND + k);
        Shortest shortest = shortestRoute(world.seeker, world.target);
        if (!shortest.reachable)
            continue;
        int cheapest = shortest.cost;
        ++reachable;
        int walked = walkedCost();
        if (walked == UNREACHED || walked < cheapest) {
            fprintf(stderr, "world at second %lld: walked %d, cheapest %d\n",
                    static_cast<long long>(FIRST_CLOCK_SECOND + k), walked, cheapest);
            ++faults;
            continue;
        }
        if (walked > cheapest) {
            ++longer;
            excessSum += walked - cheapest;
            if (walked - cheapest > largestExcess)
                largestExcess = walked - cheapest;
        }
    }
    printf("worlds %d, reachable %d, walked longer than the cheapest route %d (%.1f%%), "
           "mean excess %.1f, largest excess %d cost units\n",
           worldCount, reachable, longer, reachable ? 100.0 * longer / reachable : 0.0,
           longer ? static_cast<double>(excessSum) / longer : 0.0, largestExcess);
    return faults == 0 ? 0 : 1;
}
