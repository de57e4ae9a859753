// The numbers the picture is drawn from: where the camera stands, the pawns'
// shape and place, the colours, the strips a tile and a box are drawn as, and
// the spin. Kept apart from the drawing so that whatever must draw exactly
// what the renderer draws reads the very same tables.
#pragma once

#include "render/opengl.h"

// The camera looks at the origin corner of the seeker's cell from here.
inline constexpr GLdouble EYE_OFFSET_X = 10.0;
inline constexpr GLdouble EYE_HEIGHT = 7.0;
inline constexpr GLdouble EYE_OFFSET_Z = 3.0;

inline constexpr int SPIN_TIMER_DELAY_MS = 1;
inline constexpr GLfloat FULL_TURN = 360.0f;
inline constexpr GLfloat SPIN_PER_TICK = 1.0f;

inline constexpr GLfloat PAWN_LIFT = 0.2f;
inline constexpr GLfloat PAWN_HALF_WIDTH = 0.5f;
inline constexpr GLfloat CELL_CENTRE = 0.5f;
inline constexpr GLfloat CONE_TILT = -90.0f;
inline constexpr GLdouble CONE_BASE = 1.0;
inline constexpr GLdouble CONE_HEIGHT = 1.0;
inline constexpr GLint CONE_SLICES = 4;
inline constexpr GLint CONE_STACKS = 10;

inline constexpr GLfloat GROUND_GREY[4] = {0.7f, 0.7f, 0.7f, 0.7f};
inline constexpr GLfloat GROUND_DARK[4] = {0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr GLfloat BOX_WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr GLfloat BOX_GREY[4] = {0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr GLfloat TARGET_RED[4] = {1.0f, 0.3f, 0.3f, 1.0f};
inline constexpr GLfloat SEEKER_BLUE[4] = {0.3f, 0.3f, 1.0f, 1.0f};

struct BoxVertex {
    GLfloat dx, y, dz;
    GLfloat s, t;
    const GLfloat* colour;
};

// Top, the side facing -Z, the side facing +Z and the side facing +X as one
// strip; the joining triangles it makes fall inside the box or on its +X side.
inline constexpr BoxVertex BOX_STRIP[] = {
    {0, 1, 0, 0, 0, BOX_WHITE}, {0, 1, 1, 0, 1, BOX_GREY},
    {1, 1, 0, 1, 0, BOX_GREY},  {1, 1, 1, 1, 1, BOX_WHITE},
    {0, 0, 0, 0, 0, BOX_WHITE}, {0, 1, 0, 0, 1, BOX_WHITE},
    {1, 0, 0, 1, 0, BOX_GREY},  {1, 1, 0, 1, 1, BOX_GREY},
    {0, 0, 1, 0, 0, BOX_GREY},  {0, 1, 1, 0, 1, BOX_GREY},
    {1, 0, 1, 1, 0, BOX_GREY},  {1, 1, 1, 1, 1, BOX_GREY},
    {1, 0, 0, 0, 0, BOX_GREY},  {1, 0, 1, 0, 1, BOX_GREY},
    {1, 1, 0, 1, 0, BOX_GREY},  {1, 1, 1, 1, 1, BOX_GREY},
};

struct TileCorner {
    int dx, dz;
    GLfloat s, t;
};

// A tile's corners; the origin corner is grey by rule, the others take the
// shade of the ground point they stand on.
inline constexpr TileCorner TILE_STRIP[] = {
    {0, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}, {1, 1, 1, 1},
};
