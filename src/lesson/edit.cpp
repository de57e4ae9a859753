// The edits, one function each, and what every done edit is followed by: a
// plan of the new world and an entry in the history.
#include "lesson/edit.h"

#include <cstring>

#include "lesson/counts.h"
#include "lesson/history.h"
#include "lesson/lesson.h"
#include "world/world.h"

namespace {

bool offGrid(Cell c)
{
    return c.x < 0 || c.x >= GRID_SIZE || c.z < 0 || c.z >= GRID_SIZE;
}

bool sameCell(Cell a, Cell b)
{
    return a.x == b.x && a.z == b.z;
}

bool onPawn(Cell c)
{
    return sameCell(c, world.seeker) || sameCell(c, world.target);
}

EditResult placeCrate(Cell at)
{
    // Off the grid is checked first, since every later check indexes the grid arrays with the
    // cell.
    if (offGrid(at))
        return EDIT_OFF_GRID;
    if (onPawn(at))
        return EDIT_ON_PAWN;
    // A cell that already holds a crate is left as it is, and that is not an action.
    if (!world.walkable[at.x][at.z])
        return EDIT_UNCHANGED;
    world.walkable[at.x][at.z] = false;
    return EDIT_DONE;
}

EditResult removeCrate(Cell at)
{
    if (offGrid(at))
        return EDIT_OFF_GRID;
    if (world.walkable[at.x][at.z])
        return EDIT_UNCHANGED;
    world.walkable[at.x][at.z] = true;
    return EDIT_DONE;
}

// Where PAWN may go: onto an open cell other than its own.
EditResult checkPawnMove(Cell pawn, Cell to)
{
    if (offGrid(to))
        return EDIT_OFF_GRID;
    if (!world.walkable[to.x][to.z])
        return EDIT_ON_CRATE;
    if (sameCell(pawn, to))
        return EDIT_UNCHANGED;
    return EDIT_DONE;
}

EditResult moveSeeker(Cell to)
{
    EditResult result = checkPawnMove(world.seeker, to);
    if (result != EDIT_DONE)
        return result;
    world.seeker = to;
    // Only the seeker reveals around its new cell, as a step does; moving the target uncovers
    // nothing.
    revealAround(world.seeker);
    return EDIT_DONE;
}

EditResult moveTarget(Cell to)
{
    EditResult result = checkPawnMove(world.target, to);
    if (result == EDIT_DONE)
        world.target = to;
    return result;
}

EditResult clearCrates(Cell ignored)
{
    (void)ignored;
    // Stays unchanged when no crate stood anywhere, so clearing an empty grid adds no history
    // entry.
    EditResult result = EDIT_UNCHANGED;
    for (auto& column : world.walkable)
        for (bool& open : column)
            if (!open) {
                open = true;
                result = EDIT_DONE;
            }
    return result;
}

EditResult coverFog(Cell ignored)
{
    (void)ignored;
    // The fog as it was, to tell whether covering changed anything: when fogging every cell and
    // revealing around the seeker again leaves each cell as before, the arrays match and the edit
    // counts as unchanged.
    bool before[GRID_SIZE][GRID_SIZE];
    memcpy(before, world.fogged, sizeof before);
    for (auto& column : world.fogged)
        for (bool& fogged : column)
            fogged = true;
    revealAround(world.seeker);
    return memcmp(before, world.fogged, sizeof before) == 0 ? EDIT_UNCHANGED : EDIT_DONE;
}

using Edit = EditResult (*)(Cell at);

// Indexed by EditKind, so the order must follow the enum's; the static_assert checks only the
// count.
const Edit EDITS[] = {placeCrate, removeCrate, moveSeeker, moveTarget, clearCrates, coverFog};
static_assert(sizeof EDITS / sizeof EDITS[0] == EDIT_KIND_COUNT, "every edit kind has its function");

}  // namespace

int lessonEdit(int kind, int x, int z)
{
    if (kind < 0 || kind >= EDIT_KIND_COUNT)
        return -1;
    EditResult result = EDITS[kind](Cell{x, z});
    // A refusal or a no-op returns its EditResult value at once, with no replan and no history
    // entry.
    if (result != EDIT_DONE)
        return result;
    // An edit is not a step: the counts stay and the last step is none.
    LessonCounts counts = lessonCounts();
    counts.lastStep = NO_STEP;
    // lessonSet replans the edited world and puts the counts back; only then is the action
    // recorded.
    lessonSet(counts);
    historyPush();
    return result;
}
