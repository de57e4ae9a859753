// libFuzzer target for the bitmap loader: every input becomes a file on disk,
// since the loader reads through the C library, and whatever the loader
// returns is checked against what the texture upload will read from it.
#include "app/bitmap.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t FILE_HEADER_SIZE = 14;
constexpr size_t HEADERS_SIZE = FILE_HEADER_SIZE + sizeof(BitmapInfo);
constexpr int ROW_ALIGNMENT = 4;

std::string inputPath;

void removeInput()
{
    unlink(inputPath.c_str());
}

// One file per process, in memory where /dev/shm exists, so parallel runs do
// not overwrite each other's input.
const std::string& inputFile()
{
    if (inputPath.empty()) {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : getenv("TMPDIR");
        inputPath = std::string(dir != nullptr ? dir : "/tmp") + "/fogseek-fuzz-" + std::to_string(getpid()) + ".bmp";
        atexit(removeInput);
    }
    return inputPath;
}

void fail(const char* why)
{
    fprintf(stderr, "fuzz_bitmap: %s\n", why);
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = fopen(inputFile().c_str(), "wb");
    if (file == nullptr)
        fail("cannot create the input file");
    if (fwrite(data, 1, size, file) != size || fclose(file) != 0)
        fail("cannot write the input file");

    BitmapRead read = readBitmap(inputFile().c_str());
    if ((read.verdict == BITMAP_LOADED) != (read.pixels != nullptr))
        fail("the verdict and the buffer disagree");
    const BitmapShape& shape = read.shape;
    bool shortHeader = shape.headerSizeRead && shape.headerSize < sizeof(BitmapInfo);
    if (shortHeader != (read.verdict == BITMAP_CORE_HEADER || read.verdict == BITMAP_SHORT_INFO_HEADER))
        fail("a header shorter than BitmapInfo and the verdict disagree");

    bool headerSeen = size >= HEADERS_SIZE && data[0] == 'B' && data[1] == 'M';
    if (read.infoRead != headerSeen)
        fail("the record says the header was read when it was not, or the other way round");
    const BitmapInfo& info = read.info;
    if (headerSeen && memcmp(&info, data + FILE_HEADER_SIZE, sizeof info) != 0)
        fail("info does not hold the file's header");
    if (read.pixels == nullptr)
        return 0;
    if (info.biWidth < 1 || info.biHeight < 1 || info.biWidth > BITMAP_MAX_DIMENSION ||
        info.biHeight > BITMAP_MAX_DIMENSION)
        fail("a buffer came back for a picture the upload cannot take");
    if (!shape.sizeRead || shape.width != info.biWidth || shape.height != info.biHeight ||
        shape.bitCount != info.biBitCount)
        fail("the shape of a loaded picture is not its info header's");

    // The last byte the upload reads; AddressSanitizer stops here when the
    // buffer is shorter than the padded rows.
    size_t stride = ((size_t)info.biWidth * 3 + ROW_ALIGNMENT - 1) / ROW_ALIGNMENT * ROW_ALIGNMENT;
    size_t uploadBytes = stride * (size_t)info.biHeight;
    volatile unsigned char last = read.pixels[uploadBytes - 1];
    (void)last;
    free(read.pixels);
    return 0;
}
