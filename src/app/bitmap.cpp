// The BMP file format: the one place where bytes from outside the program
// enter, so a file is refused unless its pixels can fill the upload that
// follows. How a file is opened on each platform is file/regular_file.h's.
#include "app/bitmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file/regular_file.h"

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
// Where each header kind keeps the fields of BitmapShape, from the file's start.
constexpr size_t HEADER_SIZE_FIELD = FILE_HEADER_SIZE;
constexpr uint32_t CORE_HEADER_SIZE = 12;
constexpr size_t CORE_WIDTH_FIELD = 18;
constexpr size_t CORE_HEIGHT_FIELD = 20;
constexpr size_t CORE_BIT_COUNT_FIELD = 24;
constexpr size_t CORE_HEADERS_SIZE = FILE_HEADER_SIZE + CORE_HEADER_SIZE;
// The shortest header that holds the 40-byte layout's width, height, planes
// and depth (OS/2 2.x writers may cut theirs to this).
constexpr uint32_t SHORTEST_INFO_LAYOUT = 16;
constexpr size_t INFO_WIDTH_FIELD = 18;
constexpr size_t INFO_HEIGHT_FIELD = 22;
constexpr size_t INFO_BIT_COUNT_FIELD = 28;
constexpr size_t INFO_SHAPE_END = INFO_BIT_COUNT_FIELD + sizeof(uint16_t);
constexpr uint16_t BMP_MAGIC = 0x4D42;  // "BM"
constexpr uint16_t RGB_BITS = 24;
constexpr uint32_t UNCOMPRESSED = 0;
constexpr int BYTES_PER_PIXEL = 3;
constexpr int64_t ROW_ALIGNMENT = 4;
constexpr int BYTE_BITS = 8;
// The rows of the largest picture accepted, 3 x 4096 bytes each, which need
// no padding. No biSizeImage and no file length, however large, gets a larger
// buffer: bytes past the rows are never drawn.
constexpr int64_t LARGEST_PIXEL_BLOCK =
    int64_t{BYTES_PER_PIXEL} * BITMAP_MAX_DIMENSION * BITMAP_MAX_DIMENSION;
static_assert(int64_t{BYTES_PER_PIXEL} * BITMAP_MAX_DIMENSION % ROW_ALIGNMENT == 0,
              "the largest picture's rows carry no padding");

uint16_t readLittle16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << BYTE_BITS);
}

uint32_t readLittle32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << BYTE_BITS |
           static_cast<uint32_t>(p[2]) << 2 * BYTE_BITS | static_cast<uint32_t>(p[3]) << 3 * BYTE_BITS;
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
// "exactly the rows"), nor than the file holds after the pixel offset, nor
// than the largest picture's rows.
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
    take = take < held ? take : held;
    *size = static_cast<size_t>(take < LARGEST_PIXEL_BLOCK ? take : LARGEST_PIXEL_BLOCK);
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

// The shape as the header's own kind lays it out, from the `got` bytes read.
BitmapShape readShape(const unsigned char* header, size_t got)
{
    BitmapShape shape{};
    if (got < HEADER_SIZE_FIELD + sizeof shape.headerSize)
        return shape;
    shape.headerSizeRead = true;
    shape.headerSize = readLittle32(header + HEADER_SIZE_FIELD);
    if (shape.headerSize == CORE_HEADER_SIZE && got >= CORE_HEADERS_SIZE) {
        shape.sizeRead = true;
        shape.width = readLittle16(header + CORE_WIDTH_FIELD);
        shape.height = readLittle16(header + CORE_HEIGHT_FIELD);
        shape.bitCount = readLittle16(header + CORE_BIT_COUNT_FIELD);
    } else if (shape.headerSize >= SHORTEST_INFO_LAYOUT && got >= INFO_SHAPE_END) {
        shape.sizeRead = true;
        shape.width = static_cast<int32_t>(readLittle32(header + INFO_WIDTH_FIELD));
        shape.height = static_cast<int32_t>(readLittle32(header + INFO_HEIGHT_FIELD));
        shape.bitCount = readLittle16(header + INFO_BIT_COUNT_FIELD);
    }
    return shape;
}

// A header shorter than BitmapInfo would have the rest of its 40 bytes read
// from the palette or the pixels. The 12-byte kind, with 16-bit sizes, is
// still written (ImageMagick's BMP2), so it is named apart.
BitmapVerdict judgeHeaderKind(const BitmapShape& shape)
{
    if (!shape.headerSizeRead || shape.headerSize >= INFO_HEADER_SIZE)
        return BITMAP_LOADED;
    return shape.headerSize == CORE_HEADER_SIZE ? BITMAP_CORE_HEADER : BITMAP_SHORT_INFO_HEADER;
}

// Everything after the open: the headers, the rules, then one allocation and
// one read of the pixel block. `result` comes in empty and goes out complete
// but for its verdict, which is returned.
BitmapVerdict readOpenFile(FILE* file, int64_t fileLength, BitmapRead* result)
{
    unsigned char header[HEADERS_SIZE];
    size_t got = fread(header, 1, sizeof header, file);
    if (got >= 2 && readLittle16(header + MAGIC_OFFSET) != BMP_MAGIC)
        return BITMAP_NOT_BMP;
    result->shape = readShape(header, got);
    if (got == HEADERS_SIZE) {
        memcpy(&result->info, header + FILE_HEADER_SIZE, INFO_HEADER_SIZE);
        result->infoRead = true;
    }
    BitmapVerdict verdict = judgeHeaderKind(result->shape);
    if (verdict != BITMAP_LOADED)
        return verdict;
    if (got < HEADERS_SIZE)
        return BITMAP_SHORT_HEADERS;
    verdict = judgeLayout(result->info);
    size_t size = 0;
    uint32_t pixelOffset = readLittle32(header + PIXEL_OFFSET_FIELD);
    if (verdict == BITMAP_LOADED)
        verdict = judgePixelBlock(result->info, pixelOffset, fileLength, &size);
    if (verdict != BITMAP_LOADED)
        return verdict;
    // Where long is 32 bits wide, an offset past its range turns negative
    // here and the seek fails.
    if (fseek(file, static_cast<long>(pixelOffset), SEEK_SET) != 0)
        return BITMAP_READ_FAILED;
    auto* block = static_cast<unsigned char*>(malloc(size));
    if (block == nullptr)
        return BITMAP_NO_MEMORY;
    // The file may have shrunk since it was measured.
    if (fread(block, 1, size, file) != size) {
        free(block);
        return BITMAP_READ_FAILED;
    }
    convertToRgb(block, size, result->info);
    result->pixels = block;
    return BITMAP_LOADED;
}

// The verdict on a name that did not open as a regular file.
BitmapVerdict openingVerdict(FileOpening opening)
{
    return opening == FILE_NOT_REGULAR_FILE ? BITMAP_NOT_REGULAR_FILE : BITMAP_CANNOT_OPEN;
}

}  // namespace

BitmapRead readBitmap(const char* fileName)
{
    BitmapRead result{};
    OpenedFile opened = openRegularFile(fileName);
    if (opened.opening != FILE_OPENED) {
        result.verdict = openingVerdict(opened.opening);
        return result;
    }
    result.verdict = readOpenFile(opened.stream, opened.length, &result);
    // The stream was only read from: a failed close loses nothing.
    (void)fclose(opened.stream);
    return result;
}

unsigned char* loadBitmap(const char* fileName, BitmapInfo* info)
{
    BitmapRead result = readBitmap(fileName);
    if (result.infoRead)
        *info = result.info;
    return result.pixels;
}
