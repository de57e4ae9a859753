// One turn of the demonstration: a released mouse button moves the seeker one
// step along a freshly planned route.
#pragma once

void onMouse(int button, int state, int x, int y);
