// The OpenGL state set once before the main loop, and the ground and box
// textures read from the working directory.
#include "app/startup.h"

#include <cstdlib>

#include "app/bitmap.h"
#include "app/window.h"
#include "render/opengl.h"
#include "world/world.h"

static_assert(sizeof(GLuint) == sizeof(uint32_t), "texture names are kept as uint32_t");

namespace {

struct ParamValue {
    GLenum pname;
    GLfloat value[4];
};

constexpr GLfloat LIGHT0_QUADRATIC_ATTENUATION = 10.0f;

// The position has w = 0: a directional light, given while the modelview
// matrix is the identity, so it keeps its direction relative to the viewer.
const ParamValue LIGHT0_STATE[] = {
    {GL_AMBIENT, {0.5f, 0.5f, 0.5f, 1.0f}},
    {GL_DIFFUSE, {9.0f, 9.0f, 9.0f, 1.0f}},
    {GL_SPECULAR, {0.4f, 0.4f, 0.4f, 1.0f}},
    {GL_POSITION, {-20.0f, 10.0f, -20.0f, 0.0f}},
};

const ParamValue FRONT_MATERIAL_STATE[] = {
    {GL_AMBIENT, {0.7f, 0.7f, 0.7f, 1.0f}},
    {GL_DIFFUSE, {0.8f, 0.8f, 0.8f, 1.0f}},
    {GL_SPECULAR, {0.0f, 0.0f, 0.0f, 0.0f}},
    {GL_SHININESS, {0.0f}},
};

const char GROUND_FILE[] = "ground.bmp";
const char BOX_FILE[] = "box.bmp";

// A texture whose file cannot be read keeps no image: OpenGL then draws the
// ground or the boxes in their vertex colours alone.
void createTexture(uint32_t* name, const char* fileName, BitmapInfo* info)
{
    glGenTextures(1, name);
    glBindTexture(GL_TEXTURE_2D, *name);
    // Only level 0 is ever given, so minification must not ask for mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    unsigned char* pixels = loadBitmap(fileName, info);
    if (pixels == nullptr)
        return;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, info->biWidth, info->biHeight, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, pixels);
    free(pixels);
}

}  // namespace

void applyFixedState()
{
    glClearColor(CLEAR_COLOUR[0], CLEAR_COLOUR[1], CLEAR_COLOUR[2], CLEAR_COLOUR[3]);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glEnable(GL_COLOR_MATERIAL);
    glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, LIGHT0_QUADRATIC_ATTENUATION);
    for (const ParamValue& p : LIGHT0_STATE)
        glLightfv(GL_LIGHT0, p.pname, p.value);
    for (const ParamValue& p : FRONT_MATERIAL_STATE)
        glMaterialfv(GL_FRONT, p.pname, p.value);
    glEnable(GL_TEXTURE_2D);
}

void createTextures()
{
    BitmapInfo info{};
    createTexture(&world.groundTexture, GROUND_FILE, &info);
    createTexture(&world.boxTexture, BOX_FILE, &info);
}
