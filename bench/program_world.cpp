// The program seeds each terrain from clockSeconds(). Defining it here keeps
// the world library's own clock out of the link, so a benchmark rebuilds the
// very terrain and pawns that the real program would make at any chosen
// second.
#include "bench/program_world.h"

#include "world/clock.h"

namespace {

time_t fakeClock = 0;

}  // namespace

time_t clockSeconds()
{
    return fakeClock;
}

void buildProgramWorld(time_t clockSecond)
{
    fakeClock = clockSecond;
    world = World{};
    resetTerrain();
    resetPlayers();
}

int countBoxes(const World& w)
{
    int boxes = 0;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z)
            boxes += w.walkable[x][z] ? 0 : 1;
    return boxes;
}
