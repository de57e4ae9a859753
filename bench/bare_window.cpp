// The least a GLUT program can do in fogseek's window: the same size, place,
// display mode and clear colour, one clear per frame. It is the yardstick for
// start-up time and memory. With --spin it also runs the spin timer as the
// program does (the renderer's own turn of one degree, a redisplay request,
// re-armed after 1 ms) and,
// when its window is closed, prints "TICKS FRAMES SECONDS" counted since the
// first tick, so the rate at which GLUT delivers that timer can be read.
#include <GL/freeglut.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/window.h"
#include "app/window_mode.h"
#include "render/render.h"
#include "render/scene.h"

namespace {

long ticks = 0;
long frames = 0;
std::chrono::steady_clock::time_point firstTick;

void onBareDisplay()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
    ++frames;
}

void onCountedSpinTimer(int value)
{
    (void)value;
    // A tick that is already due when the window closes still arrives, and
    // then there is no window to post a redisplay to.
    if (glutGetWindow() == 0)
        return;
    if (ticks++ == 0)
        firstTick = std::chrono::steady_clock::now();
    advanceSpin();
    glutPostRedisplay();
    glutTimerFunc(SPIN_TIMER_DELAY_MS, onCountedSpinTimer, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    bool spin = argc > 1 && strcmp(argv[1], "--spin") == 0;
    glutInitWindowSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    glutInitWindowPosition(WINDOW_X, WINDOW_Y);
    glutInitDisplayMode(DISPLAY_MODE);
    glutCreateWindow("fogseek bare window");
    glutDisplayFunc(onBareDisplay);
    if (spin) {
        glutTimerFunc(FIRST_SPIN_DELAY_MS, onCountedSpinTimer, 0);
        // Closing the window must come back here to report, not end the process.
        glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    }
    glClearColor(CLEAR_COLOUR[0], CLEAR_COLOUR[1], CLEAR_COLOUR[2], CLEAR_COLOUR[3]);
    glutMainLoop();

    std::chrono::duration<double> spun = std::chrono::steady_clock::now() - firstTick;
    printf("%ld %ld %.3f\n", ticks, frames, ticks > 0 ? spun.count() : 0.0);
    return 0;
}
