// The C functions the page calls beside main: the lesson (src/lesson) handed
// across as plain numbers, and nothing decided here.
#include <emscripten.h>

#include "lesson/lesson.h"

extern "C" {

// 1 when the change was a new terrain, else 0.
EMSCRIPTEN_KEEPALIVE int planRefresh(int menuValue)
{
    return lessonRefresh(menuValue) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int planNumber(int field)
{
    return lessonNumber(field);
}

EMSCRIPTEN_KEEPALIVE int planCell(int x, int z)
{
    return lessonCell(x, z);
}

EMSCRIPTEN_KEEPALIVE int planRouteCell(int index)
{
    return lessonRouteCell(index);
}

}
