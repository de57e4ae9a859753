// The C functions the page calls beside main: the lesson (src/lesson) handed
// across as plain numbers, and nothing decided here.
#include <emscripten.h>

#include "lesson/lesson.h"
#include "lesson/search_view.h"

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

// The searches of the last refresh, one per estimate (facts.estimate): their
// numbers, routes and selections, the watched search and the truly shortest
// route; -1 for any argument out of range.

EMSCRIPTEN_KEEPALIVE int planSearchNumber(int estimate, int field)
{
    return searchNumber(estimate, field);
}

EMSCRIPTEN_KEEPALIVE int planSearchRouteCell(int estimate, int index)
{
    return searchRouteCell(estimate, index);
}

EMSCRIPTEN_KEEPALIVE int planSelection(int estimate, int index, int field)
{
    return searchSelection(estimate, index, field);
}

EMSCRIPTEN_KEEPALIVE int planSelectionReached(int estimate, int index, int k, int field)
{
    return searchSelectionReached(estimate, index, k, field);
}

EMSCRIPTEN_KEEPALIVE int planWatch(int estimate, int position)
{
    return searchWatch(estimate, position);
}

EMSCRIPTEN_KEEPALIVE int planWatchCell(int x, int z, int field)
{
    return searchWatchCell(x, z, field);
}

EMSCRIPTEN_KEEPALIVE int planShortestRouteCell(int index)
{
    return shortestRouteCell(index);
}

}
