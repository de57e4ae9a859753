// The display mode the window is opened with, in the toolkit's own flags:
// RGBA, double-buffered, with a depth buffer.
#pragma once

#include "render/opengl.h"

inline constexpr unsigned DISPLAY_MODE = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH;
