// The renderer's camera and lens worked out on the CPU, so that tools can
// tell where a point of the scene lands in the window without a window.
#pragma once

#include <cmath>

#include "world/world.h"

constexpr double CAMERA_EYE_OFFSET_X = 10.0;
constexpr double CAMERA_EYE_HEIGHT = 7.0;
constexpr double CAMERA_EYE_OFFSET_Z = 3.0;
constexpr double CAMERA_NEAR_PLANE = 2.0;
constexpr double CAMERA_CELL_CENTRE = 0.5;

// The pawn's base is 0.2 above the ground and its apex at 1.2; the centroid
// of a pyramid's silhouette sits a third of the way up.
constexpr double PAWN_BASE_HEIGHT = 0.2;
constexpr double PAWN_APEX_HEIGHT = 1.2;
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
    return {seeker.x + CAMERA_EYE_OFFSET_X, CAMERA_EYE_HEIGHT, seeker.z + CAMERA_EYE_OFFSET_Z};
}

struct Pixel {
    double x, y;
    bool inFront;
};

// Where the camera that follows `seeker` puts point p in a width by height
// window, in pixels with row 0 on top: gluLookAt from above the seeker, then
// glFrustum(-aspect, aspect, -1, 1, 2, 100).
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
    double ndcX = CAMERA_NEAR_PLANE * dot(d, side) / (depth * aspect);
    double ndcY = CAMERA_NEAR_PLANE * dot(d, up) / depth;
    return {(ndcX + 1.0) * 0.5 * width, (1.0 - ndcY) * 0.5 * height, depth > CAMERA_NEAR_PLANE};
}

inline Pixel projectPawn(Cell seeker, Cell pawn, double width, double height)
{
    return projectPoint(seeker, {pawn.x + CAMERA_CELL_CENTRE, PAWN_CENTRE_HEIGHT, pawn.z + CAMERA_CELL_CENTRE},
                        width, height);
}
