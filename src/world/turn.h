// One turn of the demonstration: a mouse button released after this window
// saw its press moves the seeker one step along a freshly planned route.
#pragma once

// The button states GLUT hands to the mouse callback (GLUT_DOWN, GLUT_UP);
// the entry point checks that they agree with the toolkit's header.
constexpr int MOUSE_PRESSED = 0;
constexpr int MOUSE_RELEASED = 1;

void onMouse(int button, int state, int x, int y);
