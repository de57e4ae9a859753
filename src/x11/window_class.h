// X-only start-up: the window's class, by which a desktop's dock and task
// switcher match the running program to its menu entry and icon.
#pragma once

// Names the current GLUT window's class "fogseek"; call it right after the
// window is created, while its OpenGL context is current.
void nameWindowClass();
