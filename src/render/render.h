// The picture: projection, the per-frame drawing of ground, boxes and pawns
// from a camera that follows the seeker, and the timer that spins the pawns.
#pragma once

void onReshape(int width, int height);
void onDisplay();
void onSpinTimer(int value);
