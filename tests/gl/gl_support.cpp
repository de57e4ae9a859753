// The shared test window and the frame readers. The window is opened once per
// process because freeglut refuses a second glutInit.
#include "gl_support.h"

#include <dlfcn.h>

#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define FOGSEEK_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FOGSEEK_LEAK_CHECK 1
#endif
#endif
#ifdef FOGSEEK_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

#include "app/startup.h"
#include "render/render.h"
#include "world/world.h"

namespace {

constexpr unsigned DISPLAY_MODE = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH;
constexpr int FLOATS_PER_VERTEX = 11;  // GL_3D_COLOR_TEXTURE: x y z, r g b a, s t r q
// Room for every tile and a box on every cell, with the pawns on top.
constexpr GLsizei FEEDBACK_FLOATS = 1 << 19;

constexpr double CAMERA_OFFSET_X = 10.0;
constexpr double CAMERA_HEIGHT = 7.0;
constexpr double CAMERA_OFFSET_Z = 3.0;
constexpr double NEAR_PLANE = 2.0;
constexpr double FAR_PLANE = 100.0;

// Half extents of the widened view; the grid's far corner is under 30 units
// from the camera's centre of view wherever the seeker stands.
constexpr double WHOLE_WORLD_HALF_WIDTH = 40.0;
constexpr double WHOLE_WORLD_HALF_HEIGHT = 30.0;
constexpr double WHOLE_WORLD_DEPTH = 100.0;

int window = 0;
int swapCount = 0;
std::vector<unsigned char>* pixelSink = nullptr;

void readVertex(const GLfloat* in, const Frame& frame, FeedbackVertex* out)
{
    for (int i = 0; i < 3; ++i)
        out->window[i] = in[i];
    for (int i = 0; i < 4; ++i) {
        out->colour[i] = in[3 + i];
        out->tex[i] = in[7 + i];
    }
    gluUnProject(in[0], in[1], in[2], frame.modelview, frame.projection, frame.viewport,
                 &out->scene.x, &out->scene.y, &out->scene.z);
}

void parseFeedback(const std::vector<GLfloat>& buffer, GLint used, Frame* frame)
{
    GLint i = 0;
    while (i < used) {
        GLenum token = (GLenum)buffer[i++];
        switch (token) {
        case GL_POLYGON_TOKEN: {
            int count = (int)buffer[i++];
            if (count == 3) {
                Triangle t;
                for (int k = 0; k < 3; ++k)
                    readVertex(&buffer[i + k * FLOATS_PER_VERTEX], *frame, &t.v[k]);
                frame->triangles.push_back(t);
            } else {
                ++frame->otherPolygons;
            }
            i += count * FLOATS_PER_VERTEX;
            break;
        }
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN:
            ++frame->otherTokens;
            i += FLOATS_PER_VERTEX;
            break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            ++frame->otherTokens;
            i += 2 * FLOATS_PER_VERTEX;
            break;
        case GL_PASS_THROUGH_TOKEN:
            ++i;
            break;
        default:
            ADD_FAILURE() << "unknown feedback token " << token << " at " << i - 1;
            return;
        }
    }
}

#ifdef FOGSEEK_LEAK_CHECK
// At exit the GL library unloads the Mesa driver before the leak checker
// runs, and the driver's blocks then show up from "<unknown module>", which
// no suppression can name. Checking once the tests are done, with the driver
// still loaded and its context alive, reports only what really leaked.
struct EarlyLeakCheck : ::testing::Environment {
    void TearDown() override { __lsan_do_leak_check(); }
};
::testing::Environment* const earlyLeakCheck =
    ::testing::AddGlobalTestEnvironment(new EarlyLeakCheck);
#endif

}  // namespace

// onDisplay ends with the swap, after which the back buffer's contents are
// undefined, and Mesa's software path returns black when the front buffer is
// read. So the test binary takes GLUT's swap over: it reads the finished back
// buffer first, then hands on to the real swap.
extern "C" void glutSwapBuffers(void)
{
    ++swapCount;
    if (pixelSink != nullptr) {
        pixelSink->assign((size_t)WINDOW_WIDTH * WINDOW_HEIGHT * 3, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, WINDOW_WIDTH, WINDOW_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE,
                     pixelSink->data());
    }
    using SwapFunction = void (*)(void);
    static SwapFunction realSwap = (SwapFunction)dlsym(RTLD_NEXT, "glutSwapBuffers");
    if (realSwap != nullptr)
        realSwap();
}

int sharedWindow()
{
    return window;
}

void GlTest::SetUp()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        GTEST_SKIP() << "DISPLAY is not set";
    if (window == 0) {
        static char programName[] = "gl_test";
        static char* argv[] = {programName, nullptr};
        int argc = 1;
        glutInit(&argc, argv);
        glutInitWindowSize(WINDOW_WIDTH, WINDOW_HEIGHT);
        glutInitDisplayMode(DISPLAY_MODE);
        window = glutCreateWindow("fogseek gl test");
        applyFixedState();
    }
    glutSetWindow(window);
    world = World{};
    onReshape(WINDOW_WIDTH, WINDOW_HEIGHT);
}

Frame captureFeedback()
{
    static std::vector<GLfloat> buffer(FEEDBACK_FLOATS);
    Frame frame{};
    glFeedbackBuffer(FEEDBACK_FLOATS, GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    int swapsBefore = swapCount;
    onDisplay();
    frame.swaps = swapCount - swapsBefore;
    GLint used = glRenderMode(GL_RENDER);
    // The camera matrix is what onDisplay leaves on the modelview stack.
    glGetDoublev(GL_MODELVIEW_MATRIX, frame.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, frame.projection);
    glGetIntegerv(GL_VIEWPORT, frame.viewport);
    if (used < 0) {
        ADD_FAILURE() << "feedback buffer overflowed";
        return frame;
    }
    parseFeedback(buffer, used, &frame);
    return frame;
}

void useWholeWorldProjection()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-WHOLE_WORLD_HALF_WIDTH, WHOLE_WORLD_HALF_WIDTH, -WHOLE_WORLD_HALF_HEIGHT,
            WHOLE_WORLD_HALF_HEIGHT, -WHOLE_WORLD_DEPTH, WHOLE_WORLD_DEPTH);
}

std::vector<unsigned char> capturePixels()
{
    std::vector<unsigned char> pixels;
    pixelSink = &pixels;
    onDisplay();
    pixelSink = nullptr;
    return pixels;
}

Vec3 project(Vec3 p, const GLdouble modelview[16], const GLdouble projection[16],
             const GLint viewport[4])
{
    Vec3 w{};
    gluProject(p.x, p.y, p.z, modelview, projection, viewport, &w.x, &w.y, &w.z);
    return w;
}

void cameraMatrix(int sx, int sz, GLdouble out[16])
{
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gluLookAt(sx + CAMERA_OFFSET_X, CAMERA_HEIGHT, sz + CAMERA_OFFSET_Z, sx, 0.0, sz, 0.0, 1.0,
              0.0);
    glGetDoublev(GL_MODELVIEW_MATRIX, out);
    glPopMatrix();
    glMatrixMode((GLenum)mode);
}

void frustumMatrix(double aspect, GLdouble out[16])
{
    for (int i = 0; i < 16; ++i)
        out[i] = 0.0;
    // glFrustum with a symmetric box: right = aspect, top = 1.
    out[0] = NEAR_PLANE / aspect;
    out[5] = NEAR_PLANE;
    out[10] = -(FAR_PLANE + NEAR_PLANE) / (FAR_PLANE - NEAR_PLANE);
    out[11] = -1.0;
    out[14] = -2.0 * FAR_PLANE * NEAR_PLANE / (FAR_PLANE - NEAR_PLANE);
}

void clearGlErrors()
{
    while (glGetError() != GL_NO_ERROR) {
    }
}
