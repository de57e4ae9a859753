// The picture: projection, the per-frame drawing of ground, boxes and pawns
// from a camera that follows the seeker, and the timer that spins the pawns.
#pragma once

#include "world/world.h"

void onReshape(int width, int height);
void onDisplay();
void onSpinTimer(int value);

// The pieces of a frame and of a tick, for the benchmarks that draw the same
// scene another way or time the same timer in a bare window.
const float* cornerShade(int a, int b);
void placeCamera();
void drawPawn(Cell c, const float* colour);
void advanceSpin();
