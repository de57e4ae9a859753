// The entry point: opens the one window, wires every callback and the menu,
// builds the first world and hands control to GLUT for good.
#include "app/startup.h"
#include "app/window.h"
#include "app/window_mode.h"
#include "render/opengl.h"
#include "render/render.h"
#include "world/clock.h"
#include "world/turn.h"
#include "world/world.h"
#ifdef FOGSEEK_X11
#include "x11/window_class.h"
#endif

// The world rules know GLUT's button states without its header.
static_assert(MOUSE_PRESSED == GLUT_DOWN && MOUSE_RELEASED == GLUT_UP,
              "onMouse reads GLUT's button states");

namespace {

void createMenu()
{
    glutSetMenu(glutCreateMenu(onMenu));
    for (const MenuEntry& e : MENU_ENTRIES)
        glutAddMenuEntry(e.label, e.value);
    glutAttachMenu(GLUT_RIGHT_BUTTON);
}

}  // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    // Set after glutInit, so a size or position from the command line is overridden.
    glutInitWindowSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    glutInitWindowPosition(WINDOW_X, WINDOW_Y);
    glutInitDisplayMode(DISPLAY_MODE);
    glutCreateWindow(WINDOW_TITLE);
#ifdef FOGSEEK_X11
    nameWindowClass();
#endif

    glutReshapeFunc(onReshape);
    glutDisplayFunc(onDisplay);
    glutTimerFunc(FIRST_SPIN_DELAY_MS, onSpinTimer, 0);
    glutMouseFunc(onMouse);
    createMenu();

    applyFixedState();
    createTextures();
    buildWorldAt(clockSeconds());

    glutMainLoop();
    return 0;
}
