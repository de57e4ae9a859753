// The world's clock on the page: the page's clock (fogseek.clock, clock.js),
// which an address may set to another second, read through the program's
// module in place of the system's time.
#include <emscripten.h>

#include "world/clock.h"

// start.js hands the module the page clock's reading as clockSeconds.
EM_JS(double, pageClockSeconds, (), { return Module['clockSeconds'](); });

time_t clockSeconds()
{
    return static_cast<time_t>(pageClockSeconds());
}
