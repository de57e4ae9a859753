// The one thing the world rules ask of a window: show the world again after
// the seeker moved. Each build defines it once: the program through GLUT, in
// the renderer; every test, tool and benchmark without a window links the one
// stand-in in tests/tools/redraw_count.cpp, which counts the requests.
#pragma once

void requestRedisplay();
