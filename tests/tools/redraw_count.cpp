// The one definition of the world rules' redraw request outside the program:
// linked by the tests, tools and benchmarks that drive the rules without a
// window (CMake target fogseek_redraw_count).
#include "redraw_count.h"

int redrawRequests = 0;

void requestRedisplay()
{
    ++redrawRequests;
}
