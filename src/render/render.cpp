// Draws the whole scene in immediate mode on every frame. Only the matrices,
// the lighting switch, the bound texture and the current colour change here;
// everything else is the fixed state that start-up set once.
#include "render/render.h"

#include <tuple>
#include <type_traits>

#include "render/opengl.h"
#include "render/scene.h"
#include "world/redraw.h"
#include "world/world.h"

// The scene's tables are written in plain types and handed to OpenGL as they are.
static_assert(std::is_same_v<std::tuple<GLfloat, GLdouble, GLint>, std::tuple<float, double, int>>,
              "the scene's tables are OpenGL's own types");

namespace {

bool isHidden(int x, int z)
{
    return world.fogOfWar && world.fogged[x][z];
}

void drawTile(int x, int z)
{
    glBegin(GL_TRIANGLE_STRIP);
    for (const TileCorner& v : TILE_STRIP) {
        // The origin corner is grey by rule, even on a box's own tile.
        glColor4fv(v.dx == 0 && v.dz == 0 ? GROUND_GREY : cornerShade(x + v.dx, z + v.dz));
        glTexCoord2f(v.s, v.t);
        glVertex3f(static_cast<GLfloat>(x + v.dx), 0.0f, static_cast<GLfloat>(z + v.dz));
    }
    glEnd();
}

void drawBox(int x, int z)
{
    glBegin(GL_TRIANGLE_STRIP);
    for (const BoxVertex& v : BOX_STRIP) {
        glColor4fv(v.colour);
        glTexCoord2f(v.s, v.t);
        glVertex3f(static_cast<GLfloat>(x) + v.dx, v.y, static_cast<GLfloat>(z) + v.dz);
    }
    glEnd();
}

void drawGround()
{
    // Every tile shares the upward normal; the pawns of the last frame left
    // theirs, so it is set once here rather than on each of 1600 vertices.
    glNormal3f(0.0f, 1.0f, 0.0f);
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            if (!isHidden(x, z))
                drawTile(x, z);
}

void drawBoxes()
{
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            if (!world.walkable[x][z] && !isHidden(x, z))
                drawBox(x, z);
}

int atLeastOnePixel(int extent)
{
    return extent > 0 ? extent : 1;
}

}  // namespace

// A ground point darkens where it touches a box or lies on the far edge; it
// reads the true terrain, so a hidden box still darkens a visible tile.
const GLfloat* cornerShade(int a, int b)
{
    if (a >= GRID_SIZE || b >= GRID_SIZE || !world.walkable[a][b])
        return GROUND_DARK;
    return GROUND_GREY;
}

void placeCamera()
{
    GLdouble sx = world.seeker.x;
    GLdouble sz = world.seeker.z;
    gluLookAt(sx + EYE_OFFSET_X, EYE_HEIGHT, sz + EYE_OFFSET_Z, sx, 0.0, sz, 0.0, 1.0, 0.0);
}

// Pawns ignore the fog: the target stays in view over a hidden cell.
void drawPawn(Cell c, const GLfloat* colour)
{
    glColor4fv(colour);
    glPushMatrix();
    glTranslatef(static_cast<GLfloat>(c.x) + CELL_CENTRE, PAWN_LIFT,
                 static_cast<GLfloat>(c.z) + CELL_CENTRE);
    glScalef(PAWN_HALF_WIDTH, 1.0f, PAWN_HALF_WIDTH);
    glRotatef(world.spinAngle, 0.0f, 1.0f, 0.0f);
    glRotatef(CONE_TILT, 1.0f, 0.0f, 0.0f);
    glutSolidCone(CONE_BASE, CONE_HEIGHT, CONE_SLICES, CONE_STACKS);
    glPopMatrix();
}

void onReshape(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A window shrunk to no width or no height has no aspect ratio, and no
    // width would give glFrustum equal left and right planes: each is taken
    // as one pixel, which keeps the projection finite and valid.
    GLfloat aspect = static_cast<GLfloat>(atLeastOnePixel(width)) /
                     static_cast<GLfloat>(atLeastOnePixel(height));
    glFrustum(-aspect, aspect, -FRUSTUM_HALF_HEIGHT, FRUSTUM_HALF_HEIGHT, NEAR_PLANE, FAR_PLANE);
}

void onDisplay()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    placeCamera();

    glDisable(GL_LIGHTING);
    glBindTexture(GL_TEXTURE_2D, world.groundTexture);
    drawGround();
    glBindTexture(GL_TEXTURE_2D, world.boxTexture);
    drawBoxes();

    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(GL_LIGHTING);
    drawPawn(world.target, TARGET_RED);
    drawPawn(world.seeker, SEEKER_BLUE);

    glutSwapBuffers();
}

// The program's side of the world rules' redraw seam.
void requestRedisplay()
{
    glutPostRedisplay();
}

void advanceSpin()
{
    GLfloat a = world.spinAngle + SPIN_PER_TICK;
    // 360 is shown for one tick, then the turn starts again from 0.
    world.spinAngle = a > FULL_TURN ? 0.0f : a;
}

void onSpinTimer(int value)
{
    (void)value;
    advanceSpin();
    glutPostRedisplay();
    glutTimerFunc(SPIN_TIMER_DELAY_MS, onSpinTimer, 0);
}
