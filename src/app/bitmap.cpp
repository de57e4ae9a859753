// The BMP loader: the one place where bytes from outside the program enter,
// so a file is refused unless its pixels can fill the upload that follows.
#include "app/bitmap.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The info header is copied into BitmapInfo in the file's byte order. MSVC
// defines no __BYTE_ORDER__, and every target it builds for is little-endian.
#if defined(__BYTE_ORDER__)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the info header is copied into BitmapInfo in the file's byte order");
#endif

namespace {

constexpr size_t FILE_HEADER_SIZE = 14;
constexpr size_t INFO_HEADER_SIZE = sizeof(BitmapInfo);
constexpr size_t HEADERS_SIZE = FILE_HEADER_SIZE + INFO_HEADER_SIZE;
constexpr size_t MAGIC_OFFSET = 0;
constexpr size_t PIXEL_OFFSET_FIELD = 10;
constexpr uint16_t BMP_MAGIC = 0x4D42;  // "BM"
constexpr uint16_t RGB_BITS = 24;
constexpr uint32_t UNCOMPRESSED = 0;
constexpr int BYTES_PER_PIXEL = 3;
constexpr int64_t ROW_ALIGNMENT = 4;

uint16_t readLittle16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t readLittle32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The bit depth, compression and size the upload can take. A negative height
// (rows stored top down) is refused: the upload takes the bottom row first and
// a flipped picture is no better than none.
BitmapVerdict judgeLayout(const BitmapInfo& info)
{
    if (info.biBitCount != RGB_BITS)
        return BITMAP_NOT_24_BIT;
    if (info.biCompression != UNCOMPRESSED)
        return BITMAP_COMPRESSED;
    if (info.biHeight < 0)
        return BITMAP_TOP_DOWN;
    if (info.biWidth < 1 || info.biHeight < 1)
        return BITMAP_EMPTY_PICTURE;
    if (info.biWidth > BITMAP_MAX_DIMENSION || info.biHeight > BITMAP_MAX_DIMENSION)
        return BITMAP_TOO_LARGE;
    return BITMAP_LOADED;
}

int64_t rowBytes(const BitmapInfo& info)
{
    return static_cast<int64_t>(info.biWidth) * BYTES_PER_PIXEL;
}

int64_t rowStride(const BitmapInfo& info)
{
    return (rowBytes(info) + ROW_ALIGNMENT - 1) / ROW_ALIGNMENT * ROW_ALIGNMENT;
}

// How many pixel bytes to read from a file of `fileLength` bytes: the
// rows the upload reads at least, and no more than biSizeImage (0 meaning
// "exactly the rows") nor than the file holds after the pixel offset.
BitmapVerdict judgePixelBlock(const BitmapInfo& info, uint32_t pixelOffset, int64_t fileLength, size_t* size)
{
    int64_t needed = rowStride(info) * info.biHeight;
    if (info.biSizeImage != 0 && info.biSizeImage < needed)
        return BITMAP_SIZE_IMAGE_TOO_SMALL;
    if (pixelOffset < HEADERS_SIZE)
        return BITMAP_BAD_PIXEL_OFFSET;
    int64_t held = fileLength - pixelOffset;
    if (held < needed)
        return BITMAP_TRUNCATED;
    int64_t take = info.biSizeImage == 0 ? needed : info.biSizeImage;
    *size = static_cast<size_t>(take < held ? take : held);
    return BITMAP_LOADED;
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
        swapRedBlue(pixels + row * rowStride(info), static_cast<size_t>(rowBytes(info)));
}

// Everything after the open: the headers, the rules, then one allocation and
// one read of the pixel block.
BitmapVerdict readOpenFile(FILE* file, int64_t fileLength, BitmapInfo* info, unsigned char** pixels)
{
    unsigned char header[HEADERS_SIZE];
    size_t got = fread(header, 1, sizeof header, file);
    if (got >= 2 && readLittle16(header + MAGIC_OFFSET) != BMP_MAGIC)
        return BITMAP_NOT_BMP;
    if (got < HEADERS_SIZE)
        return BITMAP_SHORT_HEADERS;
    memcpy(info, header + FILE_HEADER_SIZE, INFO_HEADER_SIZE);
    BitmapVerdict verdict = judgeLayout(*info);
    size_t size = 0;
    uint32_t pixelOffset = readLittle32(header + PIXEL_OFFSET_FIELD);
    if (verdict == BITMAP_LOADED)
        verdict = judgePixelBlock(*info, pixelOffset, fileLength, &size);
    if (verdict != BITMAP_LOADED)
        return verdict;
    // Where long is 32 bits wide, an offset past its range turns negative
    // here and the seek fails.
    if (fseek(file, static_cast<long>(pixelOffset), SEEK_SET) != 0)
        return BITMAP_READ_FAILED;
    unsigned char* block = static_cast<unsigned char*>(malloc(size));
    if (block == nullptr)
        return BITMAP_NO_MEMORY;
    if (fread(block, 1, size, file) != size) {
        free(block);
        return BITMAP_READ_FAILED;
    }
    convertToRgb(block, size, *info);
    *pixels = block;
    return BITMAP_LOADED;
}

}  // namespace

BitmapVerdict readBitmap(const char* fileName, BitmapInfo* info, unsigned char** pixels)
{
    *pixels = nullptr;
    // Only a regular file is opened: opening a named pipe would wait for a
    // writer for ever, and a device or directory holds no picture anyway.
    struct stat status;
    if (stat(fileName, &status) != 0)
        return BITMAP_CANNOT_OPEN;
    if ((status.st_mode & S_IFMT) != S_IFREG)
        return BITMAP_NOT_REGULAR_FILE;
    FILE* file = fopen(fileName, "rb");
    if (file == nullptr)
        return BITMAP_CANNOT_OPEN;
    BitmapVerdict verdict = readOpenFile(file, static_cast<int64_t>(status.st_size), info, pixels);
    fclose(file);
    return verdict;
}

unsigned char* loadBitmap(const char* fileName, BitmapInfo* info)
{
    unsigned char* pixels;
    readBitmap(fileName, info, &pixels);
    return pixels;
}
