// Start-up's pieces that need a live OpenGL context: the state that stays
// fixed for the whole run and the two textures.
#pragma once

void applyFixedState();
void createTextures();
