// The C functions the page calls beside main: the lesson (src/lesson) handed
// across as plain numbers, and nothing decided here.
#include <emscripten.h>

#include "lesson/edit.h"
#include "lesson/history.h"
#include "lesson/lesson.h"
#include "lesson/search_view.h"
#include "lesson/world_code.h"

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

// Edits, back and forward, and world codes: each that changes the world
// replans too, so the page only reads everything again after it.

// A facts.editResult value, -1 for an unknown kind.
EMSCRIPTEN_KEEPALIVE int planEdit(int kind, int x, int z)
{
    return lessonEdit(kind, x, z);
}

// 1 when the state changed, else 0.
EMSCRIPTEN_KEEPALIVE int planBack()
{
    return lessonBack() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int planForward()
{
    return lessonForward() ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int planHistory(int which)
{
    return lessonHistory(which);
}

EMSCRIPTEN_KEEPALIVE int planCodeLength()
{
    return lessonCodeLength();
}

EMSCRIPTEN_KEEPALIVE int planCodeChar(int i)
{
    return lessonCodeChar(i);
}

EMSCRIPTEN_KEEPALIVE void planCodeClear()
{
    lessonCodeClear();
}

// 0 once the buffer is full, else 1.
EMSCRIPTEN_KEEPALIVE int planCodePut(int charCode)
{
    return lessonCodePut(charCode) ? 1 : 0;
}

// A facts.codeResult value.
EMSCRIPTEN_KEEPALIVE int planCodeOpen()
{
    return lessonCodeOpen();
}

}
