// The wall clock: the one place the world rules read the time.
#include "world/clock.h"

time_t clockSeconds()
{
    return time(nullptr);
}
