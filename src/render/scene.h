// The numbers the picture is drawn from: where the camera stands, the pawns'
// shape and place, the colours, the strips a tile and a box are drawn as, and
// the spin. Kept apart from the drawing, in plain types that need no OpenGL
// header, so that whatever must draw or work out exactly what the renderer
// draws (the benchmarks, the tools' camera model) reads the very same tables.
// The renderer checks that OpenGL's types are these.
#pragma once

// The camera looks at the origin corner of the seeker's cell from here.
inline constexpr double EYE_OFFSET_X = 10.0;
inline constexpr double EYE_HEIGHT = 7.0;
inline constexpr double EYE_OFFSET_Z = 3.0;

// The lens: glFrustum(-aspect, aspect, -FRUSTUM_HALF_HEIGHT,
// FRUSTUM_HALF_HEIGHT, NEAR_PLANE, FAR_PLANE).
inline constexpr double FRUSTUM_HALF_HEIGHT = 1.0;
inline constexpr double NEAR_PLANE = 2.0;
inline constexpr double FAR_PLANE = 100.0;

inline constexpr int SPIN_TIMER_DELAY_MS = 1;
inline constexpr float FULL_TURN = 360.0f;
inline constexpr float SPIN_PER_TICK = 1.0f;

inline constexpr float PAWN_LIFT = 0.2f;
inline constexpr float PAWN_HALF_WIDTH = 0.5f;
inline constexpr float CELL_CENTRE = 0.5f;
inline constexpr float CONE_TILT = -90.0f;
inline constexpr double CONE_BASE = 1.0;
inline constexpr double CONE_HEIGHT = 1.0;
inline constexpr int CONE_SLICES = 4;
inline constexpr int CONE_STACKS = 10;

inline constexpr float GROUND_GREY[4] = {0.7f, 0.7f, 0.7f, 0.7f};
inline constexpr float GROUND_DARK[4] = {0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr float BOX_WHITE[4] = {1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr float BOX_GREY[4] = {0.5f, 0.5f, 0.5f, 1.0f};
inline constexpr float TARGET_RED[4] = {1.0f, 0.3f, 0.3f, 1.0f};
inline constexpr float SEEKER_BLUE[4] = {0.3f, 0.3f, 1.0f, 1.0f};

struct BoxVertex {
    float dx, y, dz;
    float s, t;
    const float* colour;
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
    float s, t;
};

// A tile's corners; the origin corner is grey by rule, the others take the
// shade of the ground point they stand on.
inline constexpr TileCorner TILE_STRIP[] = {
    {0, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 1, 0}, {1, 1, 1, 1},
};
