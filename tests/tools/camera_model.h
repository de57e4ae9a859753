// The renderer's camera and lens worked out on the CPU, from the renderer's
// own numbers, so that tools can tell where a point of the scene lands in
// the window without a window.
#pragma once

#include <cmath>

#include "render/scene.h"
#include "world/world.h"

// The pawn's base stands PAWN_LIFT above the ground and its apex a cone's
// height above that; the centroid of a pyramid's silhouette sits a third of
// the way up.
constexpr double PAWN_BASE_HEIGHT = PAWN_LIFT;
constexpr double PAWN_APEX_HEIGHT = PAWN_LIFT + CONE_HEIGHT;
constexpr double PAWN_CENTRE_HEIGHT = PAWN_BASE_HEIGHT + (PAWN_APEX_HEIGHT - PAWN_BASE_HEIGHT) / 3.0;

struct Vec {
    double x, y, z;
};

inline Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec unit(Vec a)
{
    double n = std::sqrt(dot(a, a));
    return {a.x / n, a.y / n, a.z / n};
}

inline Vec eyeOf(Cell seeker)
{
    return {seeker.x + EYE_OFFSET_X, EYE_HEIGHT, seeker.z + EYE_OFFSET_Z};
}

struct Pixel {
    double x, y;
    bool inFront;
};

// Where the camera that follows `seeker` puts point p in a width by height
// window, in pixels with row 0 on top: gluLookAt from above the seeker, then
// the renderer's glFrustum.
inline Pixel projectPoint(Cell seeker, Vec p, double width, double height)
{
    Vec eye = eyeOf(seeker);
    Vec centre = {(double)seeker.x, 0.0, (double)seeker.z};
    Vec forward = unit(sub(centre, eye));
    Vec side = unit(cross(forward, {0.0, 1.0, 0.0}));
    Vec up = cross(side, forward);
    Vec d = sub(p, eye);
    double depth = dot(d, forward);
    double aspect = width / height;
    double ndcX = NEAR_PLANE * dot(d, side) / (depth * aspect * FRUSTUM_HALF_HEIGHT);
    double ndcY = NEAR_PLANE * dot(d, up) / (depth * FRUSTUM_HALF_HEIGHT);
    return {(ndcX + 1.0) * 0.5 * width, (1.0 - ndcY) * 0.5 * height, depth > NEAR_PLANE};
}

inline Pixel projectPawn(Cell seeker, Cell pawn, double width, double height)
{
    return projectPoint(seeker, {pawn.x + CELL_CENTRE, PAWN_CENTRE_HEIGHT, pawn.z + CELL_CENTRE},
                        width, height);
}
