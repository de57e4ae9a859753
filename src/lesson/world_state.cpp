// The lesson's whole state taken from the world and put back into it, and the
// rules every such state keeps.
#include "lesson/world_state.h"

#include "lesson/lesson.h"
#include "path/path.h"

namespace {

// Converts between the live world record with the lesson's counts and a compact WorldState that
// packs crates and fogged cells one bit per cell, and checks a state against the lesson's rules.
// captureState reads the world and lessonCounts; applyState writes them back and passes the counts
// to lessonSet. decodeState runs stateSound before a state from a code can be applied. cellBit and
// setCellBit share one numbering, x * GRID_SIZE + z, lowest bit first in each byte.
constexpr int BYTE_BITS = 8;

bool onGrid(Cell c)
{
    return c.x >= 0 && c.x < GRID_SIZE && c.z >= 0 && c.z < GRID_SIZE;
}

// The cell and its neighbours inside the grid are all seen, as every reveal
// around the seeker leaves them.
bool blockSeen(const WorldState& state, Cell c)
{
    for (int x = c.x - 1; x <= c.x + 1; ++x)
        for (int z = c.z - 1; z <= c.z + 1; ++z)
            if (onGrid(Cell{x, z}) && cellBit(state.fogged, x, z))
                return false;
    return true;
}

bool countsReachable(const LessonCounts& c)
{
    // Widened to 64 bits so steps times the step cost cannot overflow before the comparison; 3
    // steps allow a walkCost of 30 to 42.
    auto steps = static_cast<int64_t>(c.stepsTaken);
    return c.stepsTaken >= 0 && c.stepsTaken <= STEP_LIMIT && c.replans >= 0 && c.replans <= c.stepsTaken &&
           c.walkCost >= steps * STRAIGHT_STEP_COST && c.walkCost <= steps * DIAGONAL_STEP_COST &&
           c.lastStep >= NO_STEP && c.lastStep <= ESTIMATE_CHOSE_AGAIN;
}

}  // namespace

bool cellBit(const uint8_t (&bits)[CELL_BITS_BYTES], int x, int z)
{
    int i = x * GRID_SIZE + z;
    // On the 20-wide grid, cell (1, 3) is bit 23: byte 2, bit 7.
    return ((bits[i / BYTE_BITS] >> (i % BYTE_BITS)) & 1) != 0;
}

void setCellBit(uint8_t (&bits)[CELL_BITS_BYTES], int x, int z, bool on)
{
    int i = x * GRID_SIZE + z;
    auto mask = static_cast<uint8_t>(1U << (i % BYTE_BITS));
    bits[i / BYTE_BITS] = static_cast<uint8_t>(on ? bits[i / BYTE_BITS] | mask : bits[i / BYTE_BITS] & ~mask);
}

WorldState captureState()
{
    WorldState state{};
    state.seeker = world.seeker;
    state.target = world.target;
    state.fogOfWar = world.fogOfWar;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z) {
            // A crate is any cell not walkable; applyState inverts it back.
            setCellBit(state.crates, x, z, !world.walkable[x][z]);
            setCellBit(state.fogged, x, z, world.fogged[x][z]);
        }
    state.counts = lessonCounts();
    return state;
}

void applyState(const WorldState& state)
{
    world.seeker = state.seeker;
    world.target = state.target;
    world.fogOfWar = state.fogOfWar;
    for (int x = 0; x < GRID_SIZE; ++x)
        for (int z = 0; z < GRID_SIZE; ++z) {
            world.walkable[x][z] = !cellBit(state.crates, x, z);
            world.fogged[x][z] = cellBit(state.fogged, x, z);
        }
    lessonSet(state.counts);
}

bool stateSound(const WorldState& state)
{
    // The grid tests come first so that cellBit and blockSeen never index with a pawn off the
    // grid.
    return onGrid(state.seeker) && onGrid(state.target) && !cellBit(state.crates, state.seeker.x, state.seeker.z) &&
           !cellBit(state.crates, state.target.x, state.target.z) && blockSeen(state, state.seeker) &&
           countsReachable(state.counts);
}
