// The lesson the page shows beside the world: the plan the program's own
// search makes, what the seeker knows of each cell, and the counts a teacher
// talks about, kept up to date by one refresh after every change. Plain
// numbers in, plain numbers out, so that the page's exports only hand them on.
#pragma once

#include "world/world.h"

// What a refresh accounts for, besides a menu choice (MENU_ in world.h),
// whose value says whether the counts start over: the release of a button,
// which may have stepped, or the first world, where the counts start.
constexpr int REFRESH_NOT_A_MENU_CHOICE = -1;
constexpr int REFRESH_WORLD_STARTED = -2;
// The world was set whole (an edit, back or forward, an opened world code):
// the lesson plans afresh and counts nothing, and the one that set it puts
// the counts back itself (lesson/counts.h).
constexpr int REFRESH_WORLD_SET = -3;

// The numbers lessonNumber reads out, by their place.
enum LessonField {
    FIELD_STEPS_TAKEN,
    FIELD_ROUTE_REACHABLE,
    FIELD_ROUTE_STEPS,
    FIELD_ROUTE_COST,
    FIELD_SHORTEST_REACHABLE,
    FIELD_SHORTEST_STEPS,
    FIELD_SHORTEST_COST,
    FIELD_REPLANS,
    FIELD_LAST_STEP,
    FIELD_SEEKER_X,
    FIELD_SEEKER_Z,
    FIELD_TARGET_X,
    FIELD_TARGET_Z,
    FIELD_FOG_OF_WAR,
    // A NoRoute value (lesson/search_view.h).
    FIELD_NO_ROUTE,
    FIELD_WALK_COST,
    FIELD_COUNT
};

// What the last refresh saw happen to the plan: no step, a step that kept the
// route, or a replan, for a crate that came into view on the old route or
// because the search's estimate chose another way.
enum LastStep { NO_STEP, ROUTE_KEPT, CRATE_ON_ROUTE, ESTIMATE_CHOSE_AGAIN };

// What lessonCell says of a cell: the sum of those that hold.
enum CellBits { CELL_OPEN = 1, CELL_FOGGED = 2, CELL_CLOSED = 4, CELL_ON_ROUTE = 8 };

// Plans afresh from the world as it is now and counts what changed since the
// last refresh. KIND is a menu value or one of the REFRESH_ kinds. True when
// the change was a new terrain, whose clock second the page then offers for
// sharing.
bool lessonRefresh(int kind);
// The number FIELD holds (a LessonField), -1 for any other.
int lessonNumber(int field);
// -1 off the grid, else the sum of the CellBits that hold for the cell.
int lessonCell(int x, int z);
// The route's cell at INDEX as x * GRID_SIZE + z, the next step first; -1
// past either end.
int lessonRouteCell(int index);
