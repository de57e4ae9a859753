// The program's own random generator: every draw is 0..32767 inclusive and a
// seed repeats its sequence on every platform, which the C library's rand
// does not promise.
#pragma once

constexpr int RANDOM_MAX = 32767;

void seedRandom(unsigned seed);
int drawRandom();
