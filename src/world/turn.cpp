// The mouse callback. Which button and where the cursor stands do not matter;
// the right button never arrives here because it carries the menu.
#include "world/turn.h"

#include "path/path.h"
#include "world/world.h"

void onMouse(int button, int state, int x, int y)
{
    (void)button;
    (void)x;
    (void)y;
    if (state == MOUSE_PRESSED)
        return;
    world.seeker = findNextStep(world.seeker, world.target);
    revealAround(world.seeker);
    requestRedisplay();
}
