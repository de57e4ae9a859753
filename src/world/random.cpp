// A 32-bit linear congruential generator whose draws are the high bits of the
// state, so the sequence for a seed is the same with any compiler or libc.
#include "world/random.h"

#include <cstdint>

namespace {

constexpr uint32_t MULTIPLIER = 1103515245u;
constexpr uint32_t INCREMENT = 12345u;
// The low bits of an LCG cycle with short periods; the draw uses bits 16..30.
constexpr int DRAW_SHIFT = 16;

uint32_t state = 1;

}  // namespace

void seedRandom(unsigned seed)
{
    state = seed;
}

int drawRandom()
{
    state = state * MULTIPLIER + INCREMENT;
    return static_cast<int>((state >> DRAW_SHIFT) & RANDOM_MAX);
}
