// The mouse callback. A release steps only when this window saw the press
// that began it: the toolkit takes the press that chooses a menu entry or
// closes the menu, and the release that follows must not walk the seeker.
// Where the cursor stands does not matter.
#include "world/turn.h"

#include "path/path.h"
#include "world/redraw.h"
#include "world/world.h"

namespace {

// X reports a button as one byte, 1 to 255, and GLUT hands it on one lower,
// so every button the toolkit can name fits. An index outside this range
// names no button a press could have come from: it is ignored, press and
// release alike, which both keeps every write inside the array and keeps a
// stray release from stepping.
constexpr int TRACKED_BUTTONS = 255;

// The presses this window saw and whose release has not come yet. Input
// bookkeeping, not demonstration state, so it stays out of the World record.
bool pressSeen[TRACKED_BUTTONS];

bool trackedButton(int button)
{
    return button >= 0 && button < TRACKED_BUTTONS;
}

}  // namespace

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): GLUT's mouse callback, GLUT's parameters
void onMouse(int button, int state, int x, int y)
{
    (void)x;
    (void)y;
    if (!trackedButton(button))
        return;
    if (state == MOUSE_PRESSED) {
        pressSeen[button] = true;
        return;
    }
    if (state != MOUSE_RELEASED || !pressSeen[button])
        return;
    pressSeen[button] = false;
    world.seeker = findNextStep(world.seeker, world.target);
    revealAround(world.seeker);
    requestRedisplay();
}
