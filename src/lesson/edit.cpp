// The edits, one function each, and what every done edit is followed by: a
// plan of the new world and an entry in the history.
#include "lesson/edit.h"

#include <cstring>

#include "lesson/counts.h"
#include "lesson/history.h"
#include "lesson/lesson.h"
#include "world/world.h"

namespace {

bool offGrid(int x, int z)
{
    return x < 0 || x >= GRID_SIZE || z < 0 || z >= GRID_SIZE;
}

bool onPawn(int x, int z)
{
    return (world.seeker.x == x && world.seeker.z == z) || (world.target.x == x && world.target.z == z);
}

EditResult placeCrate(int x, int z)
{
    if (offGrid(x, z))
        return EDIT_OFF_GRID;
    if (onPawn(x, z))
        return EDIT_ON_PAWN;
    if (!world.walkable[x][z])
        return EDIT_UNCHANGED;
    world.walkable[x][z] = false;
    return EDIT_DONE;
}

EditResult removeCrate(int x, int z)
{
    if (offGrid(x, z))
        return EDIT_OFF_GRID;
    if (world.walkable[x][z])
        return EDIT_UNCHANGED;
    world.walkable[x][z] = true;
    return EDIT_DONE;
}

// Where PAWN may go: onto an open cell other than its own.
EditResult checkPawnMove(Cell pawn, int x, int z)
{
    if (offGrid(x, z))
        return EDIT_OFF_GRID;
    if (!world.walkable[x][z])
        return EDIT_ON_CRATE;
    if (pawn.x == x && pawn.z == z)
        return EDIT_UNCHANGED;
    return EDIT_DONE;
}

EditResult moveSeeker(int x, int z)
{
    EditResult result = checkPawnMove(world.seeker, x, z);
    if (result != EDIT_DONE)
        return result;
    world.seeker = Cell{x, z};
    revealAround(world.seeker);
    return EDIT_DONE;
}

EditResult moveTarget(int x, int z)
{
    EditResult result = checkPawnMove(world.target, x, z);
    if (result == EDIT_DONE)
        world.target = Cell{x, z};
    return result;
}

EditResult clearCrates(int x, int z)
{
    (void)x;
    (void)z;
    EditResult result = EDIT_UNCHANGED;
    for (auto& column : world.walkable)
        for (bool& open : column)
            if (!open) {
                open = true;
                result = EDIT_DONE;
            }
    return result;
}

EditResult coverFog(int x, int z)
{
    (void)x;
    (void)z;
    bool before[GRID_SIZE][GRID_SIZE];
    memcpy(before, world.fogged, sizeof before);
    for (auto& column : world.fogged)
        for (bool& fogged : column)
            fogged = true;
    revealAround(world.seeker);
    return memcmp(before, world.fogged, sizeof before) == 0 ? EDIT_UNCHANGED : EDIT_DONE;
}

using Edit = EditResult (*)(int x, int z);

const Edit EDITS[] = {placeCrate, removeCrate, moveSeeker, moveTarget, clearCrates, coverFog};
static_assert(sizeof EDITS / sizeof EDITS[0] == EDIT_KIND_COUNT, "every edit kind has its function");

}  // namespace

int lessonEdit(int kind, int x, int z)
{
    if (kind < 0 || kind >= EDIT_KIND_COUNT)
        return -1;
    EditResult result = EDITS[kind](x, z);
    if (result != EDIT_DONE)
        return result;
    // An edit is not a step: the counts stay and the last step is none.
    LessonCounts counts = lessonCounts();
    counts.lastStep = NO_STEP;
    lessonSet(counts);
    historyPush();
    return result;
}
