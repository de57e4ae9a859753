// Counts what a benchmark's world holds; the worlds themselves come from
// buildWorldAt, the program's own start.
#include "bench/program_world.h"

int countBoxes(const World& w)
{
    int boxes = 0;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            boxes += w.walkable[x][z] ? 0 : 1;
    return boxes;
}
