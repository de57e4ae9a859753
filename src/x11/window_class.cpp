// Sets WM_CLASS on the program's one window. GLUT has no call for it, so the
// X window is reached through the GLX context GLUT made current on it.
#include "x11/window_class.h"

#include <GL/glx.h>
#include <X11/Xutil.h>

namespace {

// The menu entry's StartupWMClass names the same class; XClassHint wants
// writable strings.
char WINDOW_CLASS_NAME[] = "fogseek";

}  // namespace

void nameWindowClass()
{
    Display* display = glXGetCurrentDisplay();
    GLXDrawable window = glXGetCurrentDrawable();
    // Without a current window there is nothing to name; the program runs on
    // unnamed, as the class only helps a desktop group its windows.
    if (display == nullptr || window == None)
        return;
    XClassHint hint;
    hint.res_name = WINDOW_CLASS_NAME;
    hint.res_class = WINDOW_CLASS_NAME;
    XSetClassHint(display, window, &hint);
}
