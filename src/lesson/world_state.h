// One whole state of the lesson, as back and forward return to it and a world
// code shares it: the world record's pawns, crates, fog switch and seen cells,
// and the counts. A bit a cell, so that the history holds hundreds of them.
#pragma once

#include <cstdint>

#include "lesson/counts.h"
#include "world/world.h"

constexpr int STATE_CELLS = GRID_SIZE * GRID_SIZE;
constexpr int CELL_BITS_BYTES = (STATE_CELLS + 7) / 8;

struct WorldState {
    Cell seeker, target;
    bool fogOfWar;
    uint8_t crates[CELL_BITS_BYTES];
    uint8_t fogged[CELL_BITS_BYTES];
    LessonCounts counts;
};

bool cellBit(const uint8_t (&bits)[CELL_BITS_BYTES], int x, int z);
void setCellBit(uint8_t (&bits)[CELL_BITS_BYTES], int x, int z, bool on);

// The world and the lesson's counts as they are now.
WorldState captureState();
// Puts STATE into the world (the spin and the textures stay) and the counts
// into the lesson, which plans afresh.
void applyState(const WorldState& state);
// Every rule the lesson's own states keep: pawns on the grid and not on a
// crate, the seeker's block seen, counts that a walk can reach (no more
// replans than steps, each step 10 or 14, at most STEP_LIMIT of them) and a
// known last-step reason.
bool stateSound(const WorldState& state);
