// Clicks as GLUT hands them to the turn step, for the tests and tools that
// drive it without a window: a release steps only after its own press.
#pragma once

#include "world/turn.h"

// GLUT's numbers for the three buttons of a mouse.
constexpr int LEFT_BUTTON = 0;
constexpr int MIDDLE_BUTTON = 1;
constexpr int RIGHT_BUTTON = 2;

// One whole click of BUTTON: the press, then its release.
inline void clickButton(int button)
{
    onMouse(button, MOUSE_PRESSED, 0, 0);
    onMouse(button, MOUSE_RELEASED, 0, 0);
}
