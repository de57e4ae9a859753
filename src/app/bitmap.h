// Reads a 24-bit uncompressed BMP file into R,G,B bytes ready for a GL_RGB
// upload. The files are the user's to replace, so every size is checked here.
#pragma once

#include <cstdint>

// The format's 40-byte info header, in the file's own layout.
constexpr uint32_t BITMAP_INFO_HEADER_SIZE = 40;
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
static_assert(sizeof(BitmapInfo) == BITMAP_INFO_HEADER_SIZE, "BitmapInfo must match the file's info header");

// What a load came to: the picture, or the first rule the file broke. The
// rules live in readBitmap alone, so a tool that explains a refusal and the
// program that refuses judge a file the same way.
enum BitmapVerdict {
    BITMAP_LOADED,
    BITMAP_CANNOT_OPEN,        // no such file, or no permission to reach or read it
    BITMAP_NOT_REGULAR_FILE,   // a directory, pipe, device or socket
    BITMAP_SHORT_HEADERS,      // ends before the end of the 54 bytes of headers
    BITMAP_NOT_BMP,            // does not start with "BM"
    BITMAP_CORE_HEADER,        // the 12-byte OS/2 header, whose sizes are 16 bits wide
    BITMAP_SHORT_INFO_HEADER,  // any other header shorter than the 40 bytes read as BitmapInfo
    BITMAP_NOT_24_BIT,
    BITMAP_COMPRESSED,
    BITMAP_TOP_DOWN,           // a negative height
    BITMAP_EMPTY_PICTURE,      // a width or height of zero, or a negative width
    BITMAP_TOO_LARGE,          // a width or height past BITMAP_MAX_DIMENSION
    BITMAP_SIZE_IMAGE_TOO_SMALL,
    BITMAP_BAD_PIXEL_OFFSET,   // the pixel data would start inside the headers
    BITMAP_TRUNCATED,          // fewer bytes after the pixel offset than the rows take
    BITMAP_NO_MEMORY,
    BITMAP_READ_FAILED,
};

// The picture as the file's own kind of info header lays it out, for a
// message that has to explain a verdict: BitmapInfo is always the 40-byte
// layout, which misreads a shorter header. The 40-byte layout's first fields
// also begin every longer kind (52, 56, 64, 108 and 124 bytes).
struct BitmapShape {
    bool headerSizeRead;  // the file reaches the info header's size field
    uint32_t headerSize;  // that field, which tells the kinds apart
    bool sizeRead;        // the file reaches the width, height and depth of that kind
    int32_t width;
    int32_t height;
    uint16_t bitCount;
};

// Textures are drawn on tiles that cover a few hundred pixels of the window at
// most, and only level 0 is given, filtered linearly: a picture wider or
// taller than this adds nothing on screen, only load time and memory (at
// 16384 a side a picture takes 805 MB and most of ten seconds before the
// first frame; at 4096, 48 MB and well under a second).
constexpr int32_t BITMAP_MAX_DIMENSION = 4096;

// What reading one file came to.
struct BitmapRead {
    BitmapVerdict verdict;
    bool infoRead;          // the magic matches and the info header is whole
    BitmapInfo info;        // that header, when infoRead
    BitmapShape shape;      // as much of the picture's shape as the file reaches
    unsigned char* pixels;  // on BITMAP_LOADED, loadBitmap's buffer; otherwise null
};

// Reads `fileName` as loadBitmap does and says what came of it. When the
// name cannot be opened, errno stays as the failed open left it.
BitmapRead readBitmap(const char* fileName);

// Returns a malloc'ed buffer the caller frees, or null. Once the magic
// matches and the info header is whole, `info` holds it, even on failure.
// The buffer holds biHeight rows of 3 x biWidth bytes, each padded to a
// multiple of 4, bottom row first: exactly what a GL_RGB upload with the
// default unpack alignment reads. It is biSizeImage bytes long when that is
// more, as far as the file holds them, but never longer than the rows of the
// largest picture accepted.
unsigned char* loadBitmap(const char* fileName, BitmapInfo* info);
