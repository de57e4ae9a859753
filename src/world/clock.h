// The wall clock each new terrain is seeded from.
#pragma once

#include <ctime>

// Whole seconds since 1970. Defined alone in its own file, so that a test or
// a tool linking the world library can supply its own clock and with it the
// seed, on any platform and linker.
time_t clockSeconds();
