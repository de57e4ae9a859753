// Rebuilds the world that fogseek makes at the current (faked) second and
// plays a list of events on it with the program's own turn step and menu
// callback, printing where the pawns must appear on screen after each, so the
// end-to-end tests can tell from a screenshot where the real program's seeker
// stands.
//
// Usage: e2e_world_probe WIDTH HEIGHT [EVENT...]
// EVENT: click (a left press and its release), or a menu entry chosen:
// players, terrain, fog. One line for the start and one after each event:
//   STEP SEEKER_X SEEKER_Z TARGET_X TARGET_Z TX TY TPITCH SX SY SPITCH NEXT_X NEXT_Z
// STEP counts the lines from 0. TX/TY: the target pawn's centre in window
// pixels (row 0 on top); TPITCH: the smallest distance in pixels by which
// that point would move had the seeker stood on any of its eight neighbouring
// cells instead, about the width of a cell where the pawn stands. SX/SY/SPITCH:
// the same for the seeker's pawn, which the camera keeps in one place.
// NEXT_X/NEXT_Z: the cell a click would move the seeker to.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "camera_model.h"
#include "mouse_click.h"
#include "path/path.h"
#include "world/clock.h"
#include "world/world.h"

namespace {

struct EventName {
    const char* name;
    int menuValue;  // CLICK for a click
};

constexpr int CLICK = -1;

const EventName EVENTS[] = {
    {"click", CLICK},
    {"players", MENU_RESET_PLAYERS},
    {"terrain", MENU_RESET_TERRAIN},
    {"fog", MENU_FOG_OF_WAR},
};

// The event named NAME, or nullptr.
const EventName* findEvent(const char* name)
{
    for (const EventName& e : EVENTS)
        if (strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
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
    Cell next = findNextStep(s, t);
    printf("%d %d %d %d %d %.1f %.1f %.1f %.1f %.1f %.1f %d %d\n", step, s.x, s.z, t.x, t.z, tp.x,
           tp.y, pitch(s, t, width, height), sp.x, sp.y, pitch(s, s, width, height), next.x, next.z);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: e2e_world_probe WIDTH HEIGHT [click|players|terrain|fog]...\n");
        return 2;
    }
    int width = atoi(argv[1]);
    int height = atoi(argv[2]);
    for (int i = 3; i < argc; ++i)
        if (findEvent(argv[i]) == nullptr) {
            fprintf(stderr, "e2e_world_probe: unknown event %s\n", argv[i]);
            return 2;
        }
    buildWorldAt(clockSeconds());
    printStep(0, width, height);
    for (int i = 3; i < argc; ++i) {
        const EventName* e = findEvent(argv[i]);
        if (e->menuValue == CLICK)
            clickButton(LEFT_BUTTON);
        else
            onMenu(e->menuValue);
        printStep(i - 2, width, height);
    }
    return 0;
}
