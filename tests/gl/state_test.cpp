// The OpenGL state the program leaves behind: the fixed state of start-up,
// the two textures, the projection of a reshape and the spin timer's angle.
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "gl_support.h"
#include "render/opengl.h"
#include "render/render.h"
#include "world/world.h"

namespace {

enum StateSource { IS_ENABLED, GET_FLOAT, LIGHT0, FRONT_MATERIAL };

struct StateCase {
    const char* label;
    StateSource source;
    GLenum pname;
    int count;
    GLfloat expected[4];
};

// With colour tracking switched on before the material calls, OpenGL keeps
// the tracked ambient and diffuse at the current colour and drops the values
// given for them; on a fresh context that colour is white.
const StateCase FIXED_STATE[] = {
    {"clear colour", GET_FLOAT, GL_COLOR_CLEAR_VALUE, 4, {0.6f, 0.6f, 0.6f, 1.0f}},
    {"cull face", IS_ENABLED, GL_CULL_FACE, 1, {0}},
    {"depth test", IS_ENABLED, GL_DEPTH_TEST, 1, {1}},
    {"depth func", GET_FLOAT, GL_DEPTH_FUNC, 1, {(GLfloat)GL_LESS}},
    {"light 0", IS_ENABLED, GL_LIGHT0, 1, {1}},
    {"normalize", IS_ENABLED, GL_NORMALIZE, 1, {1}},
    {"colour material", IS_ENABLED, GL_COLOR_MATERIAL, 1, {1}},
    {"lighting", IS_ENABLED, GL_LIGHTING, 1, {0}},
    {"texture 2d", IS_ENABLED, GL_TEXTURE_2D, 1, {1}},
    {"light quadratic attenuation", LIGHT0, GL_QUADRATIC_ATTENUATION, 1, {10.0f}},
    {"light ambient", LIGHT0, GL_AMBIENT, 4, {0.5f, 0.5f, 0.5f, 1.0f}},
    {"light diffuse", LIGHT0, GL_DIFFUSE, 4, {9.0f, 9.0f, 9.0f, 1.0f}},
    {"light specular", LIGHT0, GL_SPECULAR, 4, {0.4f, 0.4f, 0.4f, 1.0f}},
    {"light position", LIGHT0, GL_POSITION, 4, {-20.0f, 10.0f, -20.0f, 0.0f}},
    {"material ambient", FRONT_MATERIAL, GL_AMBIENT, 4, {1.0f, 1.0f, 1.0f, 1.0f}},
    {"material diffuse", FRONT_MATERIAL, GL_DIFFUSE, 4, {1.0f, 1.0f, 1.0f, 1.0f}},
    {"material specular", FRONT_MATERIAL, GL_SPECULAR, 4, {0.0f, 0.0f, 0.0f, 0.0f}},
    {"material shininess", FRONT_MATERIAL, GL_SHININESS, 1, {0.0f}},
    {"unpack alignment", GET_FLOAT, GL_UNPACK_ALIGNMENT, 1, {4.0f}},
};

void readState(const StateCase& c, GLfloat out[4])
{
    switch (c.source) {
    case IS_ENABLED:
        out[0] = glIsEnabled(c.pname) ? 1.0f : 0.0f;
        break;
    case GET_FLOAT:
        glGetFloatv(c.pname, out);
        break;
    case LIGHT0:
        glGetLightfv(GL_LIGHT0, c.pname, out);
        break;
    case FRONT_MATERIAL:
        glGetMaterialfv(GL_FRONT, c.pname, out);
        break;
    }
}

TEST_F(GlTest, FixedStateMatchesTheTable)
{
    // A context of its own, so nothing the other tests drew can leak into the
    // readings; its modelview is the identity, as at start-up.
    int stateWindow = glutCreateWindow("fixed state");
    applyFixedState();
    for (const StateCase& c : FIXED_STATE) {
        GLfloat got[4] = {-99.0f, -99.0f, -99.0f, -99.0f};
        readState(c, got);
        for (int i = 0; i < c.count; ++i)
            EXPECT_FLOAT_EQ(got[i], c.expected[i]) << c.label << " [" << i << "]";
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
    glutDestroyWindow(stateWindow);
    glutSetWindow(sharedWindow());
}

// A 24-bit BMP file read here rather than through the program's loader: the
// size from the info header, the pixels turned from B,G,R to R,G,B with the
// file's bottom row first and rows padded to 4 bytes, as OpenGL reads them.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool readPicture(const std::string& path, Picture* out)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    constexpr size_t HEADERS = 54;
    if (file.size() < HEADERS)
        return false;
    auto le32 = [&](size_t at) {
        return (uint32_t)file[at] | (uint32_t)file[at + 1] << 8 | (uint32_t)file[at + 2] << 16 |
               (uint32_t)file[at + 3] << 24;
    };
    size_t offset = le32(10);
    out->width = (int32_t)le32(18);
    out->height = (int32_t)le32(22);
    size_t stride = ((size_t)out->width * 3 + 3) / 4 * 4;
    size_t bytes = stride * (size_t)out->height;
    if (out->width <= 0 || out->height <= 0 || offset + bytes > file.size())
        return false;
    out->rgb.assign(file.begin() + offset, file.begin() + offset + bytes);
    for (size_t row = 0; row < (size_t)out->height; ++row)
        for (size_t px = 0; px < (size_t)out->width; ++px)
            std::swap(out->rgb[row * stride + px * 3], out->rgb[row * stride + px * 3 + 2]);
    return true;
}

struct TextureLevel {
    GLint width, height, minFilter, magFilter;
};

TextureLevel readTexture(GLuint name)
{
    TextureLevel t{-1, -1, -1, -1};
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &t.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &t.height);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &t.minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &t.magFilter);
    return t;
}

// createTextures reads its files from the working directory.
void createTexturesIn(const std::string& dir)
{
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0) << dir;
    createTextures();
    ASSERT_EQ(chdir(previous), 0);
}

void expectDistinctNames()
{
    EXPECT_NE(world.groundTexture, 0u);
    EXPECT_NE(world.boxTexture, 0u);
    EXPECT_NE(world.groundTexture, world.boxTexture);
}

TEST_F(GlTest, TexturesHoldTheBitmapsUprightWithLinearFilters)
{
    const std::string assets = FOGSEEK_ASSETS_DIR;
    Picture ground, box;
    if (!readPicture(assets + "/ground.bmp", &ground) || !readPicture(assets + "/box.bmp", &box))
        GTEST_SKIP() << "no bitmaps in " << assets;

    clearGlErrors();
    createTexturesIn(assets);
    expectDistinctNames();
    const struct {
        const char* file;
        GLuint name;
        const Picture& picture;
    } expected[] = {
        {"ground.bmp", world.groundTexture, ground},
        {"box.bmp", world.boxTexture, box},
    };
    for (const auto& e : expected) {
        TextureLevel t = readTexture(e.name);
        EXPECT_EQ(t.width, e.picture.width) << e.file;
        EXPECT_EQ(t.height, e.picture.height) << e.file;
        EXPECT_EQ(t.minFilter, GL_LINEAR) << e.file;
        EXPECT_EQ(t.magFilter, GL_LINEAR) << e.file;
        if (t.width != e.picture.width || t.height != e.picture.height)
            continue;
        // Texture row t = 0 is the file's first stored row, its bottom one.
        std::vector<unsigned char> image(e.picture.rgb.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, image.data());
        EXPECT_TRUE(image == e.picture.rgb) << e.file << " does not hold the file's pixels";
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(GlTest, TexturesWithoutFilesGetNamesButNoImage)
{
    char pattern[] = "/tmp/fogseek-gl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    clearGlErrors();
    createTexturesIn(pattern);
    rmdir(pattern);

    expectDistinctNames();
    for (GLuint name : {world.groundTexture, world.boxTexture}) {
        TextureLevel t = readTexture(name);
        EXPECT_EQ(t.width, 0) << "texture " << name;
        EXPECT_EQ(t.height, 0) << "texture " << name;
        EXPECT_EQ(t.minFilter, GL_LINEAR) << "texture " << name;
    }
    // A missing file must not reach glTexImage2D with a made-up size.
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

struct ReshapeCase {
    int width, height;
    double aspect;  // the horizontal half-extent at the near plane
    GLint viewport[4];
};

// A zero height or width keeps its empty viewport but is taken as one pixel
// for the aspect, so that neither a division by zero nor equal left and right
// planes (which glFrustum refuses) reaches the projection.
const ReshapeCase RESHAPES[] = {
    {800, 600, 4.0 / 3.0, {0, 0, 800, 600}},
    {1600, 600, 8.0 / 3.0, {0, 0, 1600, 600}},
    {800, 0, 800.0, {0, 0, 800, 0}},
    {0, 600, 1.0 / 600.0, {0, 0, 0, 600}},
    {0, 0, 1.0, {0, 0, 0, 0}},
};

TEST_F(GlTest, ReshapeSetsViewportAndFrustum)
{
    for (const ReshapeCase& c : RESHAPES) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        // Leave another matrix selected and junk in the projection, so that
        // selecting and resetting it is part of what is checked.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glTranslatef(5.0f, 6.0f, 7.0f);
        glMatrixMode(GL_MODELVIEW);
        clearGlErrors();

        onReshape(c.width, c.height);

        EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        EXPECT_EQ(mode, GL_PROJECTION);
        GLint viewport[4] = {-1, -1, -1, -1};
        glGetIntegerv(GL_VIEWPORT, viewport);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(viewport[i], c.viewport[i]) << "viewport [" << i << "]";
        GLdouble got[16], expected[16];
        glGetDoublev(GL_PROJECTION_MATRIX, got);
        frustumMatrix(c.aspect, expected);
        for (int i = 0; i < 16; ++i) {
            EXPECT_TRUE(std::isfinite(got[i])) << "element " << i;
            EXPECT_NEAR(got[i], expected[i], 1e-6) << "element " << i;
        }
    }
}

TEST_F(GlTest, SpinHoldsThreeSixtyForOneTickThenWrapsToZero)
{
    world.spinAngle = 359.0f;
    onSpinTimer(0);
    EXPECT_EQ(world.spinAngle, 360.0f);
    onSpinTimer(0);
    EXPECT_EQ(world.spinAngle, 0.0f);

    // Each call re-arms a GLUT timer; they never fire, as no main loop runs.
    constexpr int TICKS_PER_TURN = 361;
    for (int tick = 1; tick <= TICKS_PER_TURN; ++tick) {
        onSpinTimer(0);
        float expected = tick < TICKS_PER_TURN ? (float)tick : 0.0f;
        ASSERT_EQ(world.spinAngle, expected) << "tick " << tick;
    }
}

}  // namespace
