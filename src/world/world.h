// The one world record shared by every subsystem, and the operations that
// build and change it: the fog reveal, the two random resets and the menu.
#pragma once

#include <cstdint>

constexpr int GRID_SIZE = 20;
constexpr int BOX_COUNT = 150;

constexpr int MENU_RESET_PLAYERS = 0;
constexpr int MENU_RESET_TERRAIN = 1;
constexpr int MENU_FOG_OF_WAR = 2;

struct Cell {
    int32_t x, z;
};

struct World {
    Cell target, seeker;
    float spinAngle;
    bool fogOfWar;
    bool walkable[GRID_SIZE][GRID_SIZE];
    bool fogged[GRID_SIZE][GRID_SIZE];
    uint32_t boxTexture, groundTexture;
};

extern World world;

void revealAround(Cell c);
void resetTerrain();
void resetPlayers();
void onMenu(int value);
