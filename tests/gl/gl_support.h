// The one GLUT window the OpenGL tests draw in, and the two ways they read a
// frame back: as triangles through feedback mode, or as the back buffer's
// pixels taken just before the program swaps it to the screen.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "render/opengl.h"

constexpr int WINDOW_WIDTH = 800;
constexpr int WINDOW_HEIGHT = 600;

// Every test gets the shared window's context current, the fixed state
// applied once (as start-up does), a zeroed world and the 800x600 projection.
// Without a display the test is skipped: freeglut would end the process.
struct GlTest : ::testing::Test {
    void SetUp() override;
};

// The window every test shares; 0 before the first SetUp.
int sharedWindow();

struct Vec3 {
    double x, y, z;
};

struct FeedbackVertex {
    GLfloat window[3];
    GLfloat colour[4];
    GLfloat tex[4];
    Vec3 scene;  // the window position mapped back through the frame's matrices
};

struct Triangle {
    FeedbackVertex v[3];
};

struct Frame {
    std::vector<Triangle> triangles;  // in drawing order
    int otherPolygons;                // polygons that are not triangles (clipped geometry)
    int otherTokens;                  // points, lines, pixels
    int swaps;                        // glutSwapBuffers calls made by onDisplay
    GLdouble modelview[16];
    GLdouble projection[16];
    GLint viewport[4];
};

// Runs onDisplay once in feedback mode and parses what it drew.
Frame captureFeedback();

// Replaces the projection with an orthographic one wide enough that the whole
// grid and both pawns are in view wherever the camera is, so every triangle
// comes back whole and can be counted.
void useWholeWorldProjection();

// Runs onDisplay once and returns the RGB bytes of the back buffer read just
// before its swap, bottom row first, WINDOW_WIDTH x WINDOW_HEIGHT.
std::vector<unsigned char> capturePixels();

// Window coordinates of a scene point through the given matrices.
Vec3 project(Vec3 p, const GLdouble modelview[16], const GLdouble projection[16],
             const GLint viewport[4]);

// The camera matrix that gluLookAt builds for the seeker at (sx, sz).
void cameraMatrix(int sx, int sz, GLdouble out[16]);

// glFrustum(-aspect, aspect, -1, 1, 2, 100) written out, column-major.
void frustumMatrix(double aspect, GLdouble out[16]);

// Drains the OpenGL error flags so that a later glGetError sees only new ones.
void clearGlErrors();
