// Picks the world for the documentation pictures: rebuilds the world that
// fogseek makes at a given clock second and walks it in the fog with the
// program's own turn step, looking for a walk whose route bends away from a box
// the moment that box comes into view next to the seeker.
//
// Usage: find_walk SECOND          describes the fog walk of that second
//        find_walk FIRST COUNT     ranks the seconds FIRST .. FIRST+COUNT-1
//
// A description is shell assignments (GOOD, CLICKS, BEND, STILL, the target
// pawn's expected place in the window after each click) followed by comment
// lines on the walk; a ranking is one line per good second, best first.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "app/window.h"
#include "camera_model.h"
#include "mouse_click.h"
#include "path/path.h"
#include "world/turn.h"
#include "world/world.h"

namespace {

// A walk that has not reached the target by then never will: the seeker
// either stands still or the target is walled off.
constexpr int MAX_CLICKS = 60;
constexpr int FEWEST_CLICKS = 8;
constexpr int MOST_CLICKS = 25;
// The bend should come after a visible approach and before the last steps.
constexpr int FIRST_BEND_CLICK = 3;
constexpr int CLICKS_AFTER_BEND = 3;
// A 45-degree change of heading is hard to see from the camera; a right angle
// or more reads as a bend.
constexpr double LEAST_TURN_DEGREES = 90.0;
constexpr int SHOWN_RANKS = 15;
// Weights of a ranking, per cell of grid in the opening picture.
constexpr double BOX_WEIGHT = 2.0;
constexpr double DETOUR_WEIGHT = 10.0;
constexpr double SHARP_TURN_PENALTY = 40.0;
constexpr double HIDDEN_SEEKER_PENALTY = 15.0;
// The still of the fog walk comes this many clicks after the bend.
constexpr int STILL_AFTER_BEND = 2;
constexpr int STILL_LATEST_AFTER_BEND = 4;

// A point this close to the window's border counts as out of the picture.
constexpr double BORDER_PIXELS = 40.0;

// The points of a pawn that must be in plain sight: its middle and the upper
// part of its point, each on the axis and out towards both slopes as the
// camera sees them.
const double PAWN_SIGHT_HEIGHTS[] = {0.4, 0.7, 1.0};
const double PAWN_SIGHT_SPREAD[] = {-0.7, 0.0, 0.7};

Pixel project(Cell seeker, Vec p)
{
    return projectPoint(seeker, p, WINDOW_WIDTH, WINDOW_HEIGHT);
}

bool inPicture(Pixel p)
{
    return p.inFront && p.x > BORDER_PIXELS && p.x < WINDOW_WIDTH - BORDER_PIXELS &&
           p.y > BORDER_PIXELS && p.y < WINDOW_HEIGHT - BORDER_PIXELS;
}

Pixel pawnPixel(Cell seeker, Cell pawn)
{
    return projectPawn(seeker, pawn, WINDOW_WIDTH, WINDOW_HEIGHT);
}

// Whether the segment from `from` to `to` passes through the unit box on cell
// (x, z); the slab test on each axis narrows the part of the segment inside.
bool segmentHitsBox(Vec from, Vec to, int x, int z)
{
    const double low[3] = {(double)x, 0.0, (double)z};
    const double high[3] = {x + 1.0, 1.0, z + 1.0};
    const double start[3] = {from.x, from.y, from.z};
    const double delta[3] = {to.x - from.x, to.y - from.y, to.z - from.z};
    double enter = 0.0;
    double leave = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(delta[axis]) < 1e-12) {
            if (start[axis] < low[axis] || start[axis] > high[axis])
                return false;
            continue;
        }
        double a = (low[axis] - start[axis]) / delta[axis];
        double b = (high[axis] - start[axis]) / delta[axis];
        enter = std::max(enter, std::min(a, b));
        leave = std::min(leave, std::max(a, b));
    }
    return enter < leave;
}

// Whether the picture shows the pawn on `pawn` unhidden by the boxes drawn:
// every box with fog of war off, only the revealed ones with it on.
bool pawnInSight(Cell seeker, Cell pawn)
{
    if (!inPicture(pawnPixel(seeker, pawn)))
        return false;
    Vec eye = eyeOf(seeker);
    Vec axis = {pawn.x + CELL_CENTRE, 0.0, pawn.z + CELL_CENTRE};
    // Across the picture, as seen from the eye.
    Vec across = unit(cross(sub(axis, eye), {0.0, 1.0, 0.0}));
    for (double height : PAWN_SIGHT_HEIGHTS)
        for (double spread : PAWN_SIGHT_SPREAD) {
            double halfWidth = PAWN_HALF_WIDTH * (PAWN_APEX_HEIGHT - height) / (PAWN_APEX_HEIGHT - PAWN_BASE_HEIGHT);
            double out = spread * halfWidth;
            Vec p = {axis.x + out * across.x, height, axis.z + out * across.z};
            for (int x = 0; x < GRID_SIZE; ++x)
                for (int z = 0; z < GRID_SIZE; ++z) {
                    bool drawn = !world.walkable[x][z] && !(world.fogOfWar && world.fogged[x][z]);
                    if (drawn && segmentHitsBox(eye, p, x, z))
                        return false;
                }
        }
    return true;
}

bool sameCell(Cell a, Cell b)
{
    return a.x == b.x && a.z == b.z;
}

struct Count {
    int cells, boxes;
};

// Grid cells and boxes whose centre the opening picture shows.
Count countInView(Cell seeker)
{
    Count c = {0, 0};
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            if (inPicture(project(seeker, {x + CELL_CENTRE, 0.0, z + CELL_CENTRE}))) {
                ++c.cells;
                if (!world.walkable[x][z])
                    ++c.boxes;
            }
    return c;
}

double turnDegrees(Cell from, Cell via, Cell to)
{
    double a = std::atan2(via.z - from.z, via.x - from.x);
    double b = std::atan2(to.z - via.z, to.x - via.x);
    double d = std::fabs(a - b) * 180.0 / M_PI;
    return d > 180.0 ? 360.0 - d : d;
}

struct Walk {
    std::vector<Cell> seeker;  // where the seeker stands after 0, 1, ... clicks
    Cell target;
    bool reached;
    // The first click after which the route turns away from a box that the
    // click itself revealed next to the seeker; -1 when there is none.
    int bendClick;
    Cell blockedCell;  // the box the old plan would have stepped into
    double bendTurn;
    Count opening;
    // The target's pawn is in plain sight in the opening picture, and in
    // every picture of the walk.
    bool targetSeenAtStart, targetAlwaysSeen;
    // Pictures in which a box in front hides part of the seeker's own pawn.
    int seekerHidden;
    std::vector<bool> seekerSeen;  // per click
};

// Walks the world of `second` click by click. At each cell it also asks where
// the route would have gone had the last reveal not happened: a box there is
// what bent the route.
Walk walk(time_t second, bool fogOfWar)
{
    buildWorldAt(second);
    world.fogOfWar = fogOfWar;
    Walk w;
    w.target = world.target;
    w.seeker.push_back(world.seeker);
    w.bendClick = -1;
    w.blockedCell = {-1, -1};
    w.bendTurn = 0.0;
    w.opening = countInView(world.seeker);
    w.targetSeenAtStart = pawnInSight(world.seeker, world.target);
    w.targetAlwaysSeen = w.targetSeenAtStart;
    w.seekerSeen.push_back(pawnInSight(world.seeker, world.seeker));
    bool fogBefore[GRID_SIZE][GRID_SIZE];
    bool fogAfter[GRID_SIZE][GRID_SIZE];
    for (int click = 1; click <= MAX_CLICKS && !sameCell(world.seeker, world.target); ++click) {
        memcpy(fogBefore, world.fogged, sizeof fogBefore);
        Cell from = world.seeker;
        clickButton(LEFT_BUTTON);
        if (sameCell(from, world.seeker))
            break;
        w.seeker.push_back(world.seeker);
        w.targetAlwaysSeen = w.targetAlwaysSeen && pawnInSight(world.seeker, world.target);
        w.seekerSeen.push_back(pawnInSight(world.seeker, world.seeker));
        if (w.bendClick >= 0 || sameCell(world.seeker, world.target))
            continue;
        Cell next = findNextStep(world.seeker, world.target);
        memcpy(fogAfter, world.fogged, sizeof fogAfter);
        memcpy(world.fogged, fogBefore, sizeof fogBefore);
        Cell planned = findNextStep(world.seeker, world.target);
        memcpy(world.fogged, fogAfter, sizeof fogAfter);
        double turn = turnDegrees(from, world.seeker, next);
        if (!sameCell(planned, next) && !world.walkable[planned.x][planned.z] &&
            turn >= LEAST_TURN_DEGREES) {
            w.bendClick = click;
            w.blockedCell = planned;
            w.bendTurn = turn;
        }
    }
    w.reached = sameCell(w.seeker.back(), w.target);
    w.seekerHidden = (int)std::count(w.seekerSeen.begin(), w.seekerSeen.end(), false);
    return w;
}

int clicks(const Walk& w)
{
    return (int)w.seeker.size() - 1;
}

// Turns of a right angle or more along the walk: one reads as a bend, many
// as a maze that hides it.
int sharpTurns(const Walk& w)
{
    int n = 0;
    for (size_t i = 2; i < w.seeker.size(); ++i)
        if (turnDegrees(w.seeker[i - 2], w.seeker[i - 1], w.seeker[i]) >= LEAST_TURN_DEGREES)
            ++n;
    return n;
}

// The opening picture is taken with fog of war off, the walk with it on.
bool isGood(const Walk& fog, bool openingSeen)
{
    int n = clicks(fog);
    return fog.reached && n >= FEWEST_CLICKS && n <= MOST_CLICKS && fog.bendClick >= FIRST_BEND_CLICK &&
           fog.bendClick <= n - CLICKS_AFTER_BEND && fog.targetAlwaysSeen && openingSeen;
}

// The click for a still of the walk in the fog: a couple of steps past the
// bend, so the revealed trail shows both the approach and the new heading,
// with the seeker in plain sight.
int stillClick(const Walk& fog)
{
    if (fog.bendClick < 0)
        return -1;
    int last = std::min(fog.bendClick + STILL_LATEST_AFTER_BEND, clicks(fog));
    for (int click = fog.bendClick + STILL_AFTER_BEND; click <= last; ++click)
        if (fog.seekerSeen[click])
            return click;
    return std::min(fog.bendClick + STILL_AFTER_BEND, clicks(fog));
}

void describe(time_t second)
{
    Walk fog = walk(second, true);
    Walk clear = walk(second, false);
    printf("GOOD=%d\n", isGood(fog, clear.targetSeenAtStart) ? 1 : 0);
    printf("CLICKS=%d\n", clicks(fog));
    printf("REACHED=%d\n", fog.reached ? 1 : 0);
    printf("BEND=%d\n", fog.bendClick);
    printf("STILL=%d\n", stillClick(fog));
    printf("CLEAR_CLICKS=%d\n", clicks(clear));
    printf("TARGET_PIXELS=\"");
    for (size_t i = 0; i < fog.seeker.size(); ++i) {
        Pixel p = pawnPixel(fog.seeker[i], fog.target);
        printf("%s%d,%d", i ? " " : "", (int)std::lround(p.x), (int)std::lround(p.y));
    }
    printf("\"\n");
    printf("# target (%d,%d); opening view: %d cells, %d boxes\n", fog.target.x, fog.target.z,
           fog.opening.cells, fog.opening.boxes);
    if (fog.bendClick >= 0)
        printf("# after click %d a box at (%d,%d) turns the route by %.0f degrees\n", fog.bendClick,
               fog.blockedCell.x, fog.blockedCell.z, fog.bendTurn);
    for (size_t i = 0; i < fog.seeker.size(); ++i)
        printf("# click %zu: seeker (%d,%d)\n", i, fog.seeker[i].x, fog.seeker[i].z);
}

struct Rank {
    time_t second;
    int clicks, detour, sharp, hidden, boxes, cells;
    double score;
};

void rank(time_t first, long count)
{
    std::vector<Rank> ranks;
    for (long i = 0; i < count; ++i) {
        time_t second = first + i;
        Walk fog = walk(second, true);
        Walk clear = walk(second, false);
        if (!isGood(fog, clear.targetSeenAtStart))
            continue;
        Rank r = {second, clicks(fog), clicks(fog) - clicks(clear), sharpTurns(fog), fog.seekerHidden,
                  fog.opening.boxes, fog.opening.cells, 0.0};
        // A full, busy opening picture, a fog walk that pays for what it could
        // not see, few turns besides the one that matters, and a seeker that
        // stays in plain sight.
        r.score = r.cells + BOX_WEIGHT * r.boxes + DETOUR_WEIGHT * r.detour -
                  SHARP_TURN_PENALTY * (r.sharp - 1) - HIDDEN_SEEKER_PENALTY * r.hidden;
        ranks.push_back(r);
    }
    std::sort(ranks.begin(), ranks.end(), [](const Rank& a, const Rank& b) { return a.score > b.score; });
    for (size_t i = 0; i < ranks.size() && i < (size_t)SHOWN_RANKS; ++i)
        printf("%lld clicks=%d detour=%d sharp=%d hidden=%d cells=%d boxes=%d score=%.0f\n",
               (long long)ranks[i].second, ranks[i].clicks, ranks[i].detour, ranks[i].sharp, ranks[i].hidden,
               ranks[i].cells, ranks[i].boxes, ranks[i].score);
    fprintf(stderr, "%zu of %ld seconds qualify\n", ranks.size(), count);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2) {
        describe((time_t)atoll(argv[1]));
        return 0;
    }
    if (argc == 3) {
        rank((time_t)atoll(argv[1]), atol(argv[2]));
        return 0;
    }
    fprintf(stderr, "usage: find_walk SECOND | find_walk FIRST COUNT\n");
    return 2;
}
