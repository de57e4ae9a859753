// Counts, inside the real fogseek, how often GLUT delivers the spin timer and
// how many frames are swapped. Loaded with LD_PRELOAD, it passes every
// glutTimerFunc and glutSwapBuffers call on to the toolkit; when the process
// ends it prints "TICKS FRAMES SECONDS" counted from the first tick, as
// bare_window --spin does. Every tick re-arms the timer exactly once, so the
// calls after start-up's first one are the ticks.
#include <GL/glut.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

using TimerFunc = void (*)(unsigned int, void (*)(int), int);
using SwapFunc = void (*)();

long timerCalls = 0;
long frames = 0;
std::chrono::steady_clock::time_point firstTick;

// Written with write(2): by the time shared objects are torn down, stdio may
// already be flushed for the last time.
__attribute__((destructor)) void report()
{
    long ticks = timerCalls > 1 ? timerCalls - 1 : 0;
    std::chrono::duration<double> spun = std::chrono::steady_clock::now() - firstTick;
    char line[96];
    int n = snprintf(line, sizeof line, "%ld %ld %.3f\n", ticks, frames,
                     ticks > 0 ? spun.count() : 0.0);
    if (n > 0 && write(STDOUT_FILENO, line, (size_t)n) < 0)
        return;
}

}  // namespace

extern "C" void glutTimerFunc(unsigned int time, void (*callback)(int), int value)
{
    static TimerFunc next = (TimerFunc)dlsym(RTLD_NEXT, "glutTimerFunc");
    if (++timerCalls == 2) {
        firstTick = std::chrono::steady_clock::now();
        frames = 0;
    }
    next(time, callback, value);
}

extern "C" void glutSwapBuffers()
{
    static SwapFunc next = (SwapFunc)dlsym(RTLD_NEXT, "glutSwapBuffers");
    ++frames;
    next();
}
