// Watches programs' windows from outside, as the X server sees them: how long
// from exec until the first frame is on screen, the peak resident memory, and
// the processor time a program takes while its pawns spin.
//   window_probe startup RUNS FOGSEEK ASSETS_DIR BARE
//   window_probe spin SECONDS ROUNDS FOGSEEK ASSETS_DIR BARE SPIN_COUNTER
// Runs alternate between the two programs and every figure is a median. In
// spin mode fogseek runs with SPIN_COUNTER preloaded, which counts its ticks
// and frames, and BARE runs with --spin; both print their counts on exit.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double WINDOW_TIMEOUT_SECONDS = 30.0;
constexpr double EXIT_TIMEOUT_SECONDS = 10.0;
constexpr useconds_t POLL_INTERVAL_US = 2000;
// Both programs run this long past their first frame before their peak memory
// is read, so that each has drawn a good many frames.
constexpr double SETTLE_SECONDS = 0.5;

// The program's clear colour as the window reads back, one byte a channel.
constexpr unsigned long channelByte(float level)
{
    return static_cast<unsigned long>(level * 255.0f + 0.5f);
}
constexpr unsigned long CLEAR_PIXEL = channelByte(CLEAR_COLOUR[0]) << 16 | channelByte(CLEAR_COLOUR[1]) << 8 |
                                      channelByte(CLEAR_COLOUR[2]);
constexpr unsigned long BLACK_PIXEL = 0x000000;
constexpr unsigned long RGB_MASK = 0xffffff;

struct Point {
    int x, y;
};

// Near the top of fogseek's window the view runs far past the grid, so the
// clear colour shows there whatever the world; the lower points fall on the
// ground, the boxes or a pawn.
const Point SKY_POINT = {400, 20};
const Point GROUND_POINTS[] = {{400, 300}, {400, 450}, {200, 500}, {600, 500}, {100, 580},
                               {700, 580}};

enum class FirstFrame { CLEAR, GROUND };

struct Program {
    const char* name;
    std::string path;
    std::string dir;
    std::vector<std::string> args;
    const char* titlePrefix;
    FirstFrame firstFrame;
    std::string preload;  // a library for LD_PRELOAD, or empty
};

struct Launch {
    pid_t pid;
    Window window;
    int output;  // read end of the child's stdout, or -1
    bool exited;
    int status;  // the exit status once exited, -1 when killed by a signal
};

Display* display = nullptr;
Atom wmProtocols;
Atom wmDeleteWindow;

// A window can vanish between two requests; its errors must not end the probe.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

Launch launch(const Program& p, bool captureOutput)
{
    int pipeEnds[2] = {-1, -1};
    // Close-on-exec, so that no later child holds this pipe open.
    if (captureOutput && pipe2(pipeEnds, O_CLOEXEC) != 0)
        captureOutput = false;
    pid_t pid = fork();
    if (pid == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        dup2(captureOutput ? pipeEnds[1] : quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        if (chdir(p.dir.c_str()) != 0)
            _exit(127);
        if (!p.preload.empty())
            setenv("LD_PRELOAD", p.preload.c_str(), 1);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(p.path.c_str()));
        for (const std::string& a : p.args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(p.path.c_str(), argv.data());
        _exit(127);
    }
    if (captureOutput)
        close(pipeEnds[1]);
    return Launch{pid, 0, captureOutput ? pipeEnds[0] : -1, false, 0};
}

// Reaps the child if it has ended, keeping its exit status.
bool stillRunning(Launch& l)
{
    int status = 0;
    if (!l.exited && waitpid(l.pid, &status, WNOHANG) == l.pid) {
        l.exited = true;
        l.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return !l.exited;
}

bool titleMatches(Window w, const char* prefix)
{
    char* name = nullptr;
    if (XFetchName(display, w, &name) == 0 || name == nullptr)
        return false;
    bool match = strncmp(name, prefix, strlen(prefix)) == 0;
    XFree(name);
    return match;
}

// The root reports every window mapped on it; the program's is the first one
// with its title. Selected before the fork, so no mapping is missed.
Window waitForWindow(const Program& p, Launch& l, Clock::time_point start)
{
    while (secondsSince(start) < WINDOW_TIMEOUT_SECONDS && stillRunning(l)) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && titleMatches(event.xmap.window, p.titlePrefix))
                return event.xmap.window;
        }
        usleep(POLL_INTERVAL_US);
    }
    return 0;
}

unsigned long pixelAt(Window w, Point at)
{
    XImage* image = XGetImage(display, w, at.x, at.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return BLACK_PIXEL;
    unsigned long pixel = XGetPixel(image, 0, 0) & RGB_MASK;
    XDestroyImage(image);
    return pixel;
}

bool showsFirstFrame(Window w, FirstFrame kind)
{
    if (pixelAt(w, SKY_POINT) != CLEAR_PIXEL)
        return false;
    for (const Point& at : GROUND_POINTS) {
        unsigned long pixel = pixelAt(w, at);
        if (kind == FirstFrame::CLEAR && pixel != CLEAR_PIXEL)
            return false;
        if (kind == FirstFrame::GROUND && pixel != CLEAR_PIXEL && pixel != BLACK_PIXEL)
            return true;
    }
    return kind == FirstFrame::CLEAR;
}

bool waitForFirstFrame(Launch& l, FirstFrame kind, Clock::time_point start)
{
    while (secondsSince(start) < WINDOW_TIMEOUT_SECONDS && stillRunning(l)) {
        if (showsFirstFrame(l.window, kind))
            return true;
        usleep(POLL_INTERVAL_US);
    }
    return false;
}

// Sent as a window manager sends it, so the program leaves through GLUT.
void askToClose(Window w)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = wmProtocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)wmDeleteWindow;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, w, False, NoEventMask, &event);
    XSync(display, False);
}

// Returns the exit status, or -1 when the program had to be killed.
int closeAndReap(Launch& l)
{
    if (l.window != 0 && stillRunning(l))
        askToClose(l.window);
    Clock::time_point start = Clock::now();
    while (stillRunning(l)) {
        if (secondsSince(start) > EXIT_TIMEOUT_SECONDS || l.window == 0) {
            kill(l.pid, SIGKILL);
            waitpid(l.pid, nullptr, 0);
            return -1;
        }
        usleep(POLL_INTERVAL_US);
    }
    // Drop the events of the closed window before the next program starts.
    XSync(display, True);
    return l.status;
}

long peakResidentKb(pid_t pid)
{
    std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* f = fopen(path.c_str(), "r");
    if (f == nullptr)
        return -1;
    char line[256];
    long kb = -1;
    while (fgets(line, sizeof line, f) != nullptr)
        if (sscanf(line, "VmHWM: %ld", &kb) == 1)
            break;
    fclose(f);
    return kb;
}

// User plus system time of all the process's threads, in seconds.
double processorSeconds(pid_t pid)
{
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = fopen(path.c_str(), "r");
    if (f == nullptr)
        return -1.0;
    char buffer[1024];
    size_t n = fread(buffer, 1, sizeof buffer - 1, f);
    fclose(f);
    buffer[n] = '\0';
    // The command name may hold spaces; the fields after it are fixed.
    const char* rest = strrchr(buffer, ')');
    if (rest == nullptr)
        return -1.0;
    unsigned long utime = 0;
    unsigned long stime = 0;
    if (sscanf(rest + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime,
               &stime) != 2)
        return -1.0;
    return (double)(utime + stime) / (double)sysconf(_SC_CLK_TCK);
}

struct StartupSample {
    double mappedMs;
    double firstFrameMs;
    long peakKb;
};

// Starts a program, times its first frame, reads its peak memory, closes it.
bool sampleStartup(const Program& p, StartupSample* out)
{
    XSync(display, True);
    Clock::time_point start = Clock::now();
    Launch l = launch(p, false);
    l.window = waitForWindow(p, l, start);
    double mappedMs = secondsSince(start) * 1000.0;
    bool shown = l.window != 0 && waitForFirstFrame(l, p.firstFrame, start);
    double firstFrameMs = secondsSince(start) * 1000.0;
    if (shown) {
        usleep((useconds_t)(SETTLE_SECONDS * 1e6));
        out->peakKb = peakResidentKb(l.pid);
        out->mappedMs = mappedMs;
        out->firstFrameMs = firstFrameMs;
    }
    int status = closeAndReap(l);
    if (!shown || status != 0) {
        fprintf(stderr, "%s: %s (exit status %d)\n", p.name,
                shown ? "did not close cleanly" : "showed no first frame", status);
        return false;
    }
    return true;
}

// One figure in the line format of scripts/bench; a goal of "none" marks a
// figure that only explains another.
void printFigure(const char* name, double ratio, const char* goal, const char* detail)
{
    printf("%-34s %6.2f   goal %s   (%s)\n", name, ratio, goal, detail);
}

// fogseek's median against the bare program's.
void printRatio(const char* name, double va, double vb, const char* unit, const char* goal)
{
    char detail[128];
    snprintf(detail, sizeof detail, "medians %.1f %s / %.1f %s", va, unit, vb, unit);
    printFigure(name, va / vb, goal, detail);
}

int runStartup(int runs, const Program& fogseek, const Program& bare)
{
    // The first start of each loads the libraries from disk: not counted.
    StartupSample sample;
    if (!sampleStartup(fogseek, &sample) || !sampleStartup(bare, &sample))
        return 1;
    std::vector<double> mappedMs[2];
    std::vector<double> frameMs[2];
    std::vector<double> peakKb[2];
    const Program* programs[2] = {&fogseek, &bare};
    for (int run = 0; run < runs; ++run)
        // Alternate which one goes first, so that neither always follows the other.
        for (int k = 0; k < 2; ++k) {
            int which = (run % 2 == 0) ? k : 1 - k;
            if (!sampleStartup(*programs[which], &sample))
                return 1;
            mappedMs[which].push_back(sample.mappedMs);
            frameMs[which].push_back(sample.firstFrameMs);
            peakKb[which].push_back((double)sample.peakKb);
        }
    printRatio("startup.first-frame", median(frameMs[0]), median(frameMs[1]), "ms", "<= 1.2");
    // Where the time goes: before the window is mapped, or in drawing the first frame.
    printRatio("startup.window-mapped", median(mappedMs[0]), median(mappedMs[1]), "ms", "none");
    printRatio("memory.peak-resident", median(peakKb[0]), median(peakKb[1]), "kB", "<= 1.1");
    return 0;
}

struct SpinSample {
    double cores;
    double ticksPerSecond;
    double framesPerSecond;
};

// Runs a program for `seconds` after its first frame and measures the share of
// a core it took meanwhile; the program reports its own ticks and frames.
bool sampleSpin(const Program& p, double seconds, SpinSample* out)
{
    XSync(display, True);
    Clock::time_point start = Clock::now();
    Launch l = launch(p, true);
    l.window = waitForWindow(p, l, start);
    bool shown = l.window != 0 && waitForFirstFrame(l, p.firstFrame, start);
    if (shown) {
        double cpuBefore = processorSeconds(l.pid);
        Clock::time_point from = Clock::now();
        usleep((useconds_t)(seconds * 1e6));
        double cpuAfter = processorSeconds(l.pid);
        out->cores = (cpuAfter - cpuBefore) / secondsSince(from);
    }
    int status = closeAndReap(l);
    out->ticksPerSecond = 0.0;
    out->framesPerSecond = 0.0;
    if (l.output >= 0) {
        char text[128] = {};
        ssize_t n = read(l.output, text, sizeof text - 1);
        close(l.output);
        long ticks = 0;
        long frames = 0;
        double spun = 0.0;
        if (n > 0 && sscanf(text, "%ld %ld %lf", &ticks, &frames, &spun) == 3 && spun > 0.0) {
            out->ticksPerSecond = ticks / spun;
            out->framesPerSecond = frames / spun;
        }
    }
    if (!shown || status != 0) {
        fprintf(stderr, "%s: %s (exit status %d)\n", p.name,
                shown ? "did not close cleanly" : "showed no first frame", status);
        return false;
    }
    return true;
}

// The timer asks for a tick every millisecond.
constexpr double ASKED_TICKS_PER_SECOND = 1000.0;

// Ticks delivered against ticks asked for.
void printTimerRate(const char* name, const std::vector<double>& ticks,
                    const std::vector<double>& frames)
{
    char detail[128];
    snprintf(detail, sizeof detail, "medians %.0f ticks/s, %.0f frames/s", median(ticks),
             median(frames));
    printFigure(name, median(ticks) / ASKED_TICKS_PER_SECOND, "none", detail);
}

int runSpin(double seconds, int rounds, const Program& fogseek, const Program& spinner)
{
    std::vector<double> cores[2];
    std::vector<double> ticks[2];
    std::vector<double> frames[2];
    const Program* programs[2] = {&fogseek, &spinner};
    for (int round = 0; round < rounds; ++round)
        for (int k = 0; k < 2; ++k) {
            int which = (round % 2 == 0) ? k : 1 - k;
            SpinSample sample;
            if (!sampleSpin(*programs[which], seconds, &sample))
                return 1;
            cores[which].push_back(sample.cores);
            ticks[which].push_back(sample.ticksPerSecond);
            frames[which].push_back(sample.framesPerSecond);
        }
    printTimerRate("spin.timer-rate.bare", ticks[1], frames[1]);
    printTimerRate("spin.timer-rate.fogseek", ticks[0], frames[0]);
    // One degree per tick: the pawns turn at the rate the ticks arrive.
    printRatio("spin.speed", median(ticks[0]), median(ticks[1]), "ticks/s", "none");
    printRatio("spin.processor", median(cores[0]), median(cores[1]), "cores", "none");
    return 0;
}

int usage()
{
    fprintf(stderr,
            "usage: window_probe startup RUNS FOGSEEK ASSETS_DIR BARE\n"
            "       window_probe spin SECONDS ROUNDS FOGSEEK ASSETS_DIR BARE SPIN_COUNTER\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    bool startup = argc == 6 && strcmp(argv[1], "startup") == 0;
    bool spin = argc == 8 && strcmp(argv[1], "spin") == 0;
    if (!startup && !spin)
        return usage();
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "window_probe: cannot open display\n");
        return 1;
    }
    XSetErrorHandler(ignoreXError);
    wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
    wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);

    // The programs start in their own folders: their paths must not be relative.
    char** paths = argv + (startup ? 3 : 4);
    char* fogseekPath = realpath(paths[0], nullptr);
    char* barePath = realpath(paths[2], nullptr);
    if (fogseekPath == nullptr || barePath == nullptr) {
        fprintf(stderr, "window_probe: no program at %s or %s\n", paths[0], paths[2]);
        return 1;
    }
    Program fogseek{"fogseek", fogseekPath, paths[1], {}, WINDOW_TITLE, FirstFrame::GROUND, ""};
    Program bare{"bare", barePath, ".", {}, "fogseek bare window", FirstFrame::CLEAR, ""};
    free(fogseekPath);
    free(barePath);
    int status = 0;
    if (startup) {
        status = runStartup(atoi(argv[2]), fogseek, bare);
    } else {
        char* counterPath = realpath(paths[3], nullptr);
        if (counterPath == nullptr) {
            fprintf(stderr, "window_probe: no library at %s\n", paths[3]);
            return 1;
        }
        fogseek.preload = counterPath;
        free(counterPath);
        bare.args.push_back("--spin");
        status = runSpin(atof(argv[2]), atoi(argv[3]), fogseek, bare);
    }
    XCloseDisplay(display);
    return status;
}
