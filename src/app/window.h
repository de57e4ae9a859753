// The one window as start-up opens it: its title, size, place, display mode
// and clear colour, and when the first spin tick comes. Whatever stands in for
// the program's window, as the benchmarks' yardstick does, reads them here.
#pragma once

#include "render/opengl.h"

inline constexpr char WINDOW_TITLE[] = "Zorbl lol!!111!! ths pr0grm ro><0r5!11 rofl!!!";
inline constexpr int WINDOW_WIDTH = 800;
inline constexpr int WINDOW_HEIGHT = 600;
inline constexpr int WINDOW_X = 10;
inline constexpr int WINDOW_Y = 10;
inline constexpr unsigned DISPLAY_MODE = GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH;
inline constexpr GLfloat CLEAR_COLOUR[4] = {0.6f, 0.6f, 0.6f, 1.0f};
inline constexpr int FIRST_SPIN_DELAY_MS = 5;
