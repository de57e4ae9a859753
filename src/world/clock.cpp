// The real clock behind clockSeconds. Nothing else may join it here: a binary
// with a clock of its own would then pull this file in for its neighbour and
// end up with two clocks.
#include "world/clock.h"

time_t clockSeconds()
{
    return time(nullptr);
}
