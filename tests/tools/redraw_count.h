// The redraw seam for every binary without a window: each request the turn
// step makes is counted, so a test can tell whether a click asked for one.
#pragma once

#include "world/redraw.h"

extern int redrawRequests;
