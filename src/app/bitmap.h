// Reads a 24-bit uncompressed BMP file into R,G,B bytes ready for a GL_RGB
// upload. The files are the user's to replace, so every size is checked here.
#pragma once

#include <cstdint>

// The format's 40-byte info header, in the file's own layout.
struct BitmapInfo {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(BitmapInfo) == 40, "BitmapInfo must match the file's info header");

// Returns a malloc'ed buffer the caller frees, or null. Once the magic
// matches and the info header is whole, `info` holds it, even on failure.
// The buffer holds biHeight rows of 3 x biWidth bytes, each padded to a
// multiple of 4, bottom row first: exactly what a GL_RGB upload with the
// default unpack alignment reads.
unsigned char* loadBitmap(const char* fileName, BitmapInfo* info);
