// Rebuilds the world that fogseek makes at the current (faked) second and
// walks it with the program's own turn step, printing where the target's pawn
// must appear on screen after each step, so the end-to-end tests can tell from
// a screenshot how many steps the real program took.
//
// Usage: e2e_world_probe STEPS [WIDTH HEIGHT]
// One line per step 0..STEPS:
//   STEP SEEKER_X SEEKER_Z TARGET_X TARGET_Z TX TY TPITCH SX SY SPITCH
// TX/TY: the target pawn's centre in window pixels (row 0 on top); TPITCH:
// the smallest distance in pixels by which that point would move had the
// seeker stood on any of its eight neighbouring cells instead, about the
// width of a cell where the pawn stands. SX/SY/SPITCH: the same for the
// seeker's pawn, which the camera keeps in one place.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <GL/glut.h>

#include "world/turn.h"
#include "world/world.h"

// The turn step asks for a redraw; there is nothing to redraw here.
extern "C" void glutPostRedisplay(void) {}

namespace {

constexpr int DEFAULT_WIDTH = 800;
constexpr int DEFAULT_HEIGHT = 600;

// The camera and lens of the renderer.
constexpr double EYE_OFFSET_X = 10.0;
constexpr double EYE_HEIGHT = 7.0;
constexpr double EYE_OFFSET_Z = 3.0;
constexpr double NEAR_PLANE = 2.0;

// The pawn's base is 0.2 above the ground and its apex at 1.2; the centroid
// of a pyramid's silhouette sits about a third of the way up.
constexpr double PAWN_CENTRE_HEIGHT = 0.2 + 1.0 / 3.0;
constexpr double CELL_CENTRE = 0.5;

struct Vec {
    double x, y, z;
};

Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec unit(Vec a)
{
    double n = std::sqrt(dot(a, a));
    return {a.x / n, a.y / n, a.z / n};
}

struct Pixel {
    double x, y;
};

// gluLookAt from above the seeker, then glFrustum(-aspect, aspect, -1, 1, 2, 100).
Pixel projectPawn(Cell seeker, Cell pawn, int width, int height)
{
    Vec eye = {seeker.x + EYE_OFFSET_X, EYE_HEIGHT, seeker.z + EYE_OFFSET_Z};
    Vec centre = {(double)seeker.x, 0.0, (double)seeker.z};
    Vec forward = unit(sub(centre, eye));
    Vec side = unit(cross(forward, {0.0, 1.0, 0.0}));
    Vec up = cross(side, forward);
    Vec p = {pawn.x + CELL_CENTRE, PAWN_CENTRE_HEIGHT, pawn.z + CELL_CENTRE};
    Vec d = sub(p, eye);
    double depth = dot(d, forward);
    double aspect = (double)width / height;
    double ndcX = NEAR_PLANE * dot(d, side) / (depth * aspect);
    double ndcY = NEAR_PLANE * dot(d, up) / depth;
    return {(ndcX + 1.0) * 0.5 * width, (1.0 - ndcY) * 0.5 * height};
}

double pitch(Cell seeker, Cell pawn, int width, int height)
{
    Pixel here = projectPawn(seeker, pawn, width, height);
    double best = INFINITY;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz) {
            if (dx == 0 && dz == 0)
                continue;
            Pixel there = projectPawn({seeker.x + dx, seeker.z + dz}, pawn, width, height);
            best = std::fmin(best, std::hypot(there.x - here.x, there.y - here.y));
        }
    return best;
}

void printStep(int step, int width, int height)
{
    Cell s = world.seeker, t = world.target;
    Pixel tp = projectPawn(s, t, width, height);
    Pixel sp = projectPawn(s, s, width, height);
    printf("%d %d %d %d %d %.1f %.1f %.1f %.1f %.1f %.1f\n", step, s.x, s.z, t.x, t.z, tp.x, tp.y,
           pitch(s, t, width, height), sp.x, sp.y, pitch(s, s, width, height));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        fprintf(stderr, "usage: e2e_world_probe STEPS [WIDTH HEIGHT]\n");
        return 2;
    }
    int steps = atoi(argv[1]);
    int width = argc == 4 ? atoi(argv[2]) : DEFAULT_WIDTH;
    int height = argc == 4 ? atoi(argv[3]) : DEFAULT_HEIGHT;
    // The program's own start: terrain first, it seeds what the pawns draw.
    resetTerrain();
    resetPlayers();
    printStep(0, width, height);
    for (int step = 1; step <= steps; ++step) {
        onMouse(GLUT_LEFT_BUTTON, GLUT_UP, 0, 0);
        printStep(step, width, height);
    }
    return 0;
}
