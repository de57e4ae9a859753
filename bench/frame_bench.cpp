// Times one frame of the program's heaviest picture (fog off, every box of a
// crowded terrain in view) drawn by its own onDisplay, against the same scene
// from client-side arrays built once (as triangles in one glDrawArrays per
// texture, and as the program's own strips in one glMultiDrawArrays per
// texture) and against the cheapest possible frame.
// Usage: frame_bench LABEL=TEXTURE_DIR... [benchmark flags]; each TEXTURE_DIR
// holds a ground.bmp and a box.bmp, and LABEL names its runs, so that texture
// sizes can be compared within one run. Each
// frame reports its wall time and the processor time of all the process's
// threads: the software rasteriser draws on threads of its own, and on a busy
// machine their processor time is the steadier measure of the work.

// The picture check draws into a framebuffer object, and the strips go out in
// one glMultiDrawArrays: entry points past OpenGL 1.1 that Mesa exports.
#define GL_GLEXT_PROTOTYPES
#include <GL/freeglut.h>
#include <GL/glext.h>
#include <GL/glu.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/window.h"
#include "app/window_mode.h"
#include "bench/program_world.h"
#include "render/render.h"
#include "render/scene.h"

namespace {

constexpr double MAP_TIMEOUT_SECONDS = 20.0;

// The crowded terrain is the fullest of the program's worlds for the clock
// seconds from 1 January 2026 on; the seeker stands mid-grid.
constexpr time_t FIRST_CLOCK_SECOND = 1767225600;
constexpr int CLOCK_SECONDS_SEARCHED = 1000;
constexpr Cell MID_GRID{10, 10};
constexpr GLfloat FIXED_SPIN = 45.0f;

// Two pictures count as the same when at most this share of pixels differs
// by more than a rounding step in any channel: the strips and the triangle
// lists may split a shared edge's pixels differently.
constexpr int CHANNEL_TOLERANCE = 2;
constexpr double MAX_DIFFERING_SHARE = 0.005;

struct ArrayVertex {
    GLfloat s, t;
    GLfloat r, g, b, a;
    GLfloat x, y, z;
};

// The scene per texture, once as triangles and once as the program's strips.
struct SceneArrays {
    std::vector<ArrayVertex> triangles;
    std::vector<ArrayVertex> strips;
    std::vector<GLint> stripFirst;
    std::vector<GLsizei> stripCount;
};

SceneArrays ground;
SceneArrays boxes;
bool windowShown = false;

// One pair of textures read from one folder, as start-up reads them.
struct TextureSet {
    std::string label;
    uint32_t groundTexture;
    uint32_t boxTexture;
};

void onFirstDisplay()
{
    windowShown = true;
}

// A vertex of the renderer's strips at cell (x, z); a tile's corner lies on
// the ground.
ArrayVertex arrayVertex(int x, int z, const BoxVertex& v, const GLfloat* colour)
{
    ArrayVertex a;
    a.s = v.s;
    a.t = v.t;
    a.r = colour[0];
    a.g = colour[1];
    a.b = colour[2];
    a.a = colour[3];
    a.x = (GLfloat)x + v.dx;
    a.y = v.y;
    a.z = (GLfloat)z + v.dz;
    return a;
}

ArrayVertex arrayVertex(int x, int z, const TileCorner& v, const GLfloat* colour)
{
    return arrayVertex(x, z, BoxVertex{(GLfloat)v.dx, 0.0f, (GLfloat)v.dz, v.s, v.t, colour}, colour);
}

// A strip of n vertices is n - 2 triangles; every odd one swaps its first two
// vertices, as OpenGL does to keep the strip's winding.
void appendStrip(SceneArrays& out, const std::vector<ArrayVertex>& strip)
{
    for (size_t i = 0; i + 2 < strip.size(); ++i) {
        bool odd = i % 2 == 1;
        out.triangles.push_back(strip[odd ? i + 1 : i]);
        out.triangles.push_back(strip[odd ? i : i + 1]);
        out.triangles.push_back(strip[i + 2]);
    }
    out.stripFirst.push_back((GLint)out.strips.size());
    out.stripCount.push_back((GLsizei)strip.size());
    out.strips.insert(out.strips.end(), strip.begin(), strip.end());
}

// The scene of the current world, per texture; fog is off here.
void buildArrays()
{
    ground = SceneArrays{};
    boxes = SceneArrays{};
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z) {
            std::vector<ArrayVertex> strip;
            for (const TileCorner& v : TILE_STRIP) {
                bool origin = v.dx == 0 && v.dz == 0;
                const GLfloat* colour = origin ? GROUND_GREY : cornerShade(x + v.dx, z + v.dz);
                strip.push_back(arrayVertex(x, z, v, colour));
            }
            appendStrip(ground, strip);
        }
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z) {
            if (world.walkable[x][z])
                continue;
            std::vector<ArrayVertex> strip;
            for (const BoxVertex& v : BOX_STRIP)
                strip.push_back(arrayVertex(x, z, v, v.colour));
            appendStrip(boxes, strip);
        }
}

// The renderer's camera, from a fresh modelview matrix as onDisplay starts.
void loadCamera()
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    placeCamera();
}

void pointAt(const std::vector<ArrayVertex>& vertices)
{
    const ArrayVertex* v = vertices.data();
    glTexCoordPointer(2, GL_FLOAT, sizeof(ArrayVertex), &v->s);
    glColorPointer(4, GL_FLOAT, sizeof(ArrayVertex), &v->r);
    glVertexPointer(3, GL_FLOAT, sizeof(ArrayVertex), &v->x);
}

void drawTriangles(const SceneArrays& scene)
{
    pointAt(scene.triangles);
    glDrawArrays(GL_TRIANGLES, 0, (GLsizei)scene.triangles.size());
}

void drawStrips(const SceneArrays& scene)
{
    pointAt(scene.strips);
    glMultiDrawArrays(GL_TRIANGLE_STRIP, scene.stripFirst.data(), scene.stripCount.data(),
                      (GLsizei)scene.stripCount.size());
}

void drawImmediateFrame()
{
    onDisplay();
    glFinish();
}

// The pawns' cones come from the toolkit's own vertex arrays, so the client
// arrays are switched off again before them.
void drawFromArrays(void (*drawScene)(const SceneArrays&))
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    loadCamera();
    glDisable(GL_LIGHTING);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, world.groundTexture);
    drawScene(ground);
    glBindTexture(GL_TEXTURE_2D, world.boxTexture);
    drawScene(boxes);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_LIGHTING);
    drawPawn(world.target, TARGET_RED);
    drawPawn(world.seeker, SEEKER_BLUE);
    glutSwapBuffers();
    glFinish();
}

void drawTrianglesFrame()
{
    drawFromArrays(drawTriangles);
}

void drawStripsFrame()
{
    drawFromArrays(drawStrips);
}

// What any frame costs at least: the clear, one textured tile and the swap.
void drawCheapestFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    loadCamera();
    glDisable(GL_LIGHTING);
    glBindTexture(GL_TEXTURE_2D, world.groundTexture);
    GLfloat x = (GLfloat)world.seeker.x;
    GLfloat z = (GLfloat)world.seeker.z;
    glColor4fv(GROUND_GREY);
    glBegin(GL_TRIANGLE_STRIP);
    for (const TileCorner& v : TILE_STRIP) {
        glTexCoord2f(v.s, v.t);
        glVertex3f(x + v.dx, 0.0f, z + v.dz);
    }
    glEnd();
    glutSwapBuffers();
    glFinish();
}

// A frame drawn while a framebuffer object is bound lands there, whatever the
// swap does to the window's buffers: the window's back buffer is gone after
// the swap that onDisplay ends with, and its front buffer reads back black
// under Xvfb.
std::vector<unsigned char> drawOffscreen(void (*drawFrame)())
{
    GLuint framebuffer = 0;
    GLuint buffers[2] = {0, 0};
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(2, buffers);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, WINDOW_WIDTH, WINDOW_HEIGHT);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, WINDOW_WIDTH, WINDOW_HEIGHT);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);

    std::vector<unsigned char> pixels(WINDOW_WIDTH * WINDOW_HEIGHT * 3);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        drawFrame();
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(2, buffers);
    glDeleteFramebuffers(1, &framebuffer);
    glReadBuffer(GL_BACK);
    return pixels;
}

// The arrays must show what the program shows, or the comparison is void.
bool samePicture(void (*drawFrame)(), const char* name)
{
    std::vector<unsigned char> program = drawOffscreen(drawImmediateFrame);
    std::vector<unsigned char> arrays = drawOffscreen(drawFrame);
    long differing = 0;
    long likeFirst = 0;
    for (size_t p = 0; p < program.size(); p += 3) {
        bool differs = false;
        bool same = true;
        for (int c = 0; c < 3; ++c) {
            differs = differs || abs(program[p + c] - arrays[p + c]) > CHANNEL_TOLERANCE;
            same = same && program[p + c] == program[c];
        }
        differing += differs ? 1 : 0;
        likeFirst += same ? 1 : 0;
    }
    long total = WINDOW_WIDTH * WINDOW_HEIGHT;
    fprintf(stderr, "picture check, %s: %ld of %ld pixels differ\n", name, differing, total);
    // A picture that is all one colour would pass trivially: insist on a scene.
    if (likeFirst == total) {
        fprintf(stderr, "the frame read back is featureless\n");
        return false;
    }
    return differing <= (long)(MAX_DIFFERING_SHARE * total);
}

bool openWindow(int* argc, char** argv)
{
    glutInit(argc, argv);
    glutInitWindowSize(WINDOW_WIDTH, WINDOW_HEIGHT);
    glutInitWindowPosition(WINDOW_X, WINDOW_Y);
    glutInitDisplayMode(DISPLAY_MODE);
    glutCreateWindow("fogseek frame bench");
    glutDisplayFunc(onFirstDisplay);
    auto start = std::chrono::steady_clock::now();
    while (!windowShown) {
        glutMainLoopEvent();
        std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
        if (waited.count() > MAP_TIMEOUT_SECONDS)
            return false;
        usleep(1000);
    }
    return true;
}

void buildCrowdedWorld()
{
    time_t fullest = FIRST_CLOCK_SECOND;
    int mostBoxes = -1;
    for (int k = 0; k < CLOCK_SECONDS_SEARCHED; ++k) {
        buildWorldAt(FIRST_CLOCK_SECOND + k);
        int boxes = countBoxes(world);
        if (boxes > mostBoxes) {
            mostBoxes = boxes;
            fullest = FIRST_CLOCK_SECOND + k;
        }
    }
    buildWorldAt(fullest);
    world.seeker = MID_GRID;
    world.walkable[MID_GRID.x][MID_GRID.z] = true;
    revealAround(MID_GRID);
    world.fogOfWar = false;
    world.spinAngle = FIXED_SPIN;
    fprintf(stderr, "crowded world: %d boxes\n", countBoxes(world));
}

struct FrameVariant {
    const char* name;
    void (*drawFrame)();
};

const FrameVariant FRAME_VARIANTS[] = {
    {"immediate", drawImmediateFrame},
    {"arrays", drawTrianglesFrame},
    {"strips", drawStripsFrame},
    {"cheapest", drawCheapestFrame},
};

// The program reads its pictures from the working directory.
bool loadTextureSet(const std::string& argument, TextureSet* out)
{
    size_t equals = argument.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    out->label = argument.substr(0, equals);
    std::string dir = argument.substr(equals + 1);
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr || chdir(dir.c_str()) != 0) {
        fprintf(stderr, "cannot enter %s\n", dir.c_str());
        return false;
    }
    createTextures();
    out->groundTexture = world.groundTexture;
    out->boxTexture = world.boxTexture;
    return chdir(here) == 0;
}

void useTextures(const TextureSet& set)
{
    world.groundTexture = set.groundTexture;
    world.boxTexture = set.boxTexture;
}

void runFrames(benchmark::State& state, const TextureSet* set, void (*drawFrame)())
{
    useTextures(*set);
    for (auto _ : state)
        drawFrame();
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        fprintf(stderr, "usage: frame_bench LABEL=TEXTURE_DIR... [benchmark flags]\n");
        return 2;
    }
    if (getenv("DISPLAY") == nullptr) {
        fprintf(stderr, "frame_bench needs an X display\n");
        return 2;
    }
    int glutArgc = 1;
    if (!openWindow(&glutArgc, argv)) {
        fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    applyFixedState();
    onReshape(WINDOW_WIDTH, WINDOW_HEIGHT);
    buildCrowdedWorld();
    buildArrays();

    // Kept for the whole run: the benchmarks point into it.
    static std::vector<TextureSet> sets(argc - 1);
    for (int i = 1; i < argc; ++i) {
        TextureSet& set = sets[i - 1];
        if (!loadTextureSet(argv[i], &set)) {
            fprintf(stderr, "cannot read textures for %s\n", argv[i]);
            return 1;
        }
        useTextures(set);
        if (!samePicture(drawTrianglesFrame, "triangles") ||
            !samePicture(drawStripsFrame, "strips")) {
            fprintf(stderr, "%s: the arrays do not draw the program's picture; nothing was timed\n",
                    set.label.c_str());
            return 1;
        }
        for (const FrameVariant& v : FRAME_VARIANTS)
            benchmark::RegisterBenchmark(("frame/" + set.label + "/" + v.name).c_str(), runFrames,
                                         &set, v.drawFrame)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime()
                ->MeasureProcessCPUTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
