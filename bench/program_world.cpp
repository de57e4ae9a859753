// The program seeds its terrain from time(nullptr). Defining time() here lets
// the linker bind the world library's call to this clock instead of the C
// library's, so a benchmark rebuilds the very terrain and pawns that the real
// program would make at any chosen second. It is hidden so that only this
// executable's own code sees it: the toolkit and the driver keep the real one.
#include "bench/program_world.h"

namespace {

time_t fakeClock = 0;

}  // namespace

extern "C" __attribute__((visibility("hidden"))) time_t time(time_t* out)
{
    if (out != nullptr)
        *out = fakeClock;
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
