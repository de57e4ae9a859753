// The one world record shared by every subsystem, and the operations that
// build and change it: the fog reveal, the two random resets and the menu.
#pragma once

#include <cstdint>
#include <ctime>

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
// A new terrain seeded from the clock, as the menu asks for it.
void resetTerrain();
// The terrain that resetTerrain builds when the clock reads SECOND.
void resetTerrainAt(time_t second);
void resetPlayers();
// The first world of a program started at SECOND: pawns, spin and fog of war
// as a fresh record has them, then resetTerrainAt and resetPlayers. Start-up
// builds its world with it, so a test or tool that calls it with a chosen
// second gets exactly the world the program shows when started then. The
// texture names are kept.
void buildWorldAt(time_t second);
void onMenu(int value);
