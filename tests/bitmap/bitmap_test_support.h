// Builds BMP files byte by byte the way the format lays them out, and writes
// them into a private temporary folder, for the loader's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bmptest {

using Bytes = std::vector<unsigned char>;

// File offsets of the fields the tests change.
constexpr size_t PIXEL_OFFSET = 10;
constexpr size_t WIDTH = 18;
constexpr size_t HEIGHT = 22;
constexpr size_t BIT_COUNT = 28;
constexpr size_t COMPRESSION = 30;
constexpr size_t SIZE_IMAGE = 34;
constexpr size_t INFO_SIZE = 14;

// The largest width and height the loader takes, stated here on its own so
// that a change to the loader's limit shows up as a failing test.
constexpr int32_t MAX_DIMENSION = 4096;

enum Channel { RED, GREEN, BLUE };

struct Header {
    uint32_t offBits;
    uint32_t infoSize;
    int32_t width;
    int32_t height;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;
    uint32_t clrUsed;
};

// A 24-bit uncompressed header with the pixels straight after it.
Header header(int32_t width, int32_t height, uint32_t sizeImage);

void put16(Bytes& bytes, size_t offset, uint16_t value);
void put32(Bytes& bytes, size_t offset, uint32_t value);

// The headers, then marked filler bytes up to offBits (the rest of a longer
// info header, a palette or a gap), then `pixels`.
Bytes bmpFile(const Header& header, const Bytes& pixels);

// A file with the 12-byte OS/2 core header (16-bit sizes) and `pixels`
// straight after it.
Bytes coreFile(uint16_t width, uint16_t height, uint16_t bitCount, const Bytes& pixels);

// One colour channel of the test picture at column x, row y counted from the
// top; neighbouring pixels differ, and red differs from blue.
unsigned char channel(int x, int y, Channel c);

struct Stored {
    Bytes file;      // the rows as a file stores them: bottom first, B,G,R, padded with marked bytes
    Bytes expected;  // the same rows as the upload takes them: R,G,B, padding left as stored
};
Stored picture(int width, int height);

// The rows of a 4 by 2 picture followed by 8 spare bytes: enough pixel data
// for that size at any bit depth up to 32.
Bytes depthProbePixels();

// How many descriptors this process holds open, as /proc/self/fd lists
// them; -1 where the system keeps no such list. A stream the C library still
// holds keeps its descriptor open, so this counts leaked streams as well.
int openDescriptors();

// This process's temporary folder, removed when the tests end.
const std::string& tempDir();
std::string writeTemp(const std::string& name, const Bytes& bytes);

}  // namespace bmptest
