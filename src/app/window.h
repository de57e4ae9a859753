// The one window as start-up opens it: its title, size, place and clear
// colour, when the first spin tick comes, and its right-button menu. Plain
// values, so that whatever stands in for the program's window (the
// benchmarks' yardstick) and the facts the build hands to the scripts
// (tests/tools/facts.cpp) read them without a toolkit.
#pragma once

#include "world/world.h"

inline constexpr char WINDOW_TITLE[] = "Zorbl lol!!111!! ths pr0grm ro><0r5!11 rofl!!!";
inline constexpr int WINDOW_WIDTH = 800;
inline constexpr int WINDOW_HEIGHT = 600;
inline constexpr int WINDOW_X = 10;
inline constexpr int WINDOW_Y = 10;
inline constexpr float CLEAR_COLOUR[4] = {0.6f, 0.6f, 0.6f, 1.0f};
inline constexpr int FIRST_SPIN_DELAY_MS = 5;

struct MenuEntry {
    const char* label;
    int value;
};

// The menu, top entry first: what each entry says and the value onMenu gets.
inline constexpr MenuEntry MENU_ENTRIES[] = {
    {"Reset Players", MENU_RESET_PLAYERS},
    {"Reset Terrain", MENU_RESET_TERRAIN},
    {"Fog Of War", MENU_FOG_OF_WAR},
};
