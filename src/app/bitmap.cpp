// The BMP loader: the one place where bytes from outside the program enter,
// so a file is refused unless its pixels can fill the upload that follows.
#include "app/bitmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the info header is copied into BitmapInfo in the file's byte order");

namespace {

constexpr size_t FILE_HEADER_SIZE = 14;
constexpr size_t INFO_HEADER_SIZE = sizeof(BitmapInfo);
constexpr size_t MAGIC_OFFSET = 0;
constexpr size_t PIXEL_OFFSET_FIELD = 10;
constexpr uint16_t BMP_MAGIC = 0x4D42;  // "BM"
constexpr uint16_t RGB_BITS = 24;
constexpr uint32_t UNCOMPRESSED = 0;
constexpr int BYTES_PER_PIXEL = 3;
constexpr int64_t ROW_ALIGNMENT = 4;
// Far beyond any texture a GL driver takes, and small enough that every size
// below stays exact in 64 bits.
constexpr int32_t MAX_DIMENSION = 16384;

uint16_t readLittle16(const unsigned char* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

uint32_t readLittle32(const unsigned char* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

bool isServedLayout(const BitmapInfo& info)
{
    // A negative height (rows stored top down) is refused: the upload takes
    // the bottom row first and a flipped picture is no better than none.
    return info.biBitCount == RGB_BITS && info.biCompression == UNCOMPRESSED &&
           info.biWidth >= 1 && info.biWidth <= MAX_DIMENSION &&
           info.biHeight >= 1 && info.biHeight <= MAX_DIMENSION;
}

int64_t rowBytes(const BitmapInfo& info)
{
    return (int64_t)info.biWidth * BYTES_PER_PIXEL;
}

int64_t rowStride(const BitmapInfo& info)
{
    return (rowBytes(info) + ROW_ALIGNMENT - 1) / ROW_ALIGNMENT * ROW_ALIGNMENT;
}

int64_t fileLength(FILE* file)
{
    if (fseek(file, 0, SEEK_END) != 0)
        return -1;
    return (int64_t)ftell(file);
}

void swapRedBlue(unsigned char* p, size_t length)
{
    for (size_t i = 0; i + BYTES_PER_PIXEL <= length; i += BYTES_PER_PIXEL) {
        unsigned char blue = p[i];
        p[i] = p[i + 2];
        p[i + 2] = blue;
    }
}

// Rows without padding are one run of whole pixels, walked in one pass; a
// padded row is walked on its own so that no swap straddles its padding.
void convertToRgb(unsigned char* pixels, size_t size, const BitmapInfo& info)
{
    if (rowStride(info) == rowBytes(info)) {
        swapRedBlue(pixels, size);
        return;
    }
    for (int32_t row = 0; row < info.biHeight; ++row)
        swapRedBlue(pixels + row * rowStride(info), (size_t)rowBytes(info));
}

unsigned char* readPixels(FILE* file, uint32_t pixelOffset, const BitmapInfo& info)
{
    if (!isServedLayout(info))
        return nullptr;
    int64_t needed = rowStride(info) * info.biHeight;
    // A size of 0 is the format's way to say "exactly the rows".
    int64_t size = info.biSizeImage != 0 ? (int64_t)info.biSizeImage : needed;
    if (size < needed)
        return nullptr;
    int64_t length = fileLength(file);
    if (pixelOffset < FILE_HEADER_SIZE + INFO_HEADER_SIZE || length < (int64_t)pixelOffset + size)
        return nullptr;
    if (fseek(file, (long)pixelOffset, SEEK_SET) != 0)
        return nullptr;
    unsigned char* pixels = (unsigned char*)malloc((size_t)size);
    if (pixels == nullptr)
        return nullptr;
    if (fread(pixels, 1, (size_t)size, file) != (size_t)size) {
        free(pixels);
        return nullptr;
    }
    convertToRgb(pixels, (size_t)size, info);
    return pixels;
}

}  // namespace

unsigned char* loadBitmap(const char* fileName, BitmapInfo* info)
{
    FILE* file = fopen(fileName, "rb");
    if (file == nullptr)
        return nullptr;
    unsigned char header[FILE_HEADER_SIZE + INFO_HEADER_SIZE];
    unsigned char* pixels = nullptr;
    size_t got = fread(header, 1, sizeof header, file);
    if (got >= FILE_HEADER_SIZE + INFO_HEADER_SIZE && readLittle16(header + MAGIC_OFFSET) == BMP_MAGIC) {
        memcpy(info, header + FILE_HEADER_SIZE, INFO_HEADER_SIZE);
        pixels = readPixels(file, readLittle32(header + PIXEL_OFFSET_FIELD), *info);
    }
    fclose(file);
    return pixels;
}
