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

#include "camera_model.h"
#include "world/turn.h"
#include "world/world.h"

// The turn step asks for a redraw; there is nothing to redraw here.
void requestRedisplay() {}

namespace {

// GLUT's number for the left button; the turn step ignores which it is.
constexpr int LEFT_BUTTON = 0;

constexpr int DEFAULT_WIDTH = 800;
constexpr int DEFAULT_HEIGHT = 600;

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
        onMouse(LEFT_BUTTON, MOUSE_RELEASED, 0, 0);
        printStep(step, width, height);
    }
    return 0;
}
