// File building and temporary files for the loader's tests.
#include "bitmap_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#ifndef _WIN32
#include <dirent.h>
#endif

namespace bmptest {

namespace {

// The 14-byte file header plus the 40-byte info header give 54, the offBits that header() sets, so
// pixel data starts at byte 54 of a plain 24-bit file.
constexpr size_t FILE_HEADER_SIZE = 14;
constexpr size_t INFO_HEADER_SIZE = 40;
constexpr size_t CORE_HEADER_SIZE = 12;
constexpr int ROW_ALIGNMENT = 4;
// Base values for filler bytes before offBits and for row padding; each byte adds its position to
// the base, so neighbouring marked bytes differ from one another.
constexpr unsigned char FILLER_MARK = 0xC0;
constexpr unsigned char PADDING_MARK = 0xF0;

// A function-local static lets tempDir and the cleanup environment share the name; it stays empty
// until a test first asks for the folder, and then TearDown removes nothing.
std::string& tempDirName()
{
    static std::string name;
    return name;
}

// Registered as a global environment, so TearDown runs once after every test, and remove_all
// deletes the folder with every file written into it.
class TempDirCleanup : public ::testing::Environment {
public:
    void TearDown() override
    {
        if (!tempDirName().empty())
            std::filesystem::remove_all(tempDirName());
    }
};

::testing::Environment* const cleanup = ::testing::AddGlobalTestEnvironment(new TempDirCleanup);

}  // namespace

Header header(int32_t width, int32_t height, uint32_t sizeImage)
{
    // Fields follow Header's order: offBits 54, infoSize 40, 24 bits per pixel, no compression,
    // clrUsed 0.
    return Header{FILE_HEADER_SIZE + INFO_HEADER_SIZE, INFO_HEADER_SIZE, width, height, 24, 0, sizeImage, 0};
}

void put16(Bytes& bytes, size_t offset, uint16_t value)
{
    // Little-endian, lowest byte first: a value of 258 writes 2 at offset and then 1 at offset +
    // 1.
    bytes[offset] = (unsigned char)value;
    bytes[offset + 1] = (unsigned char)(value >> 8);
}

void put32(Bytes& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = (unsigned char)(value >> (8 * i));
}

Bytes bmpFile(const Header& h, const Bytes& pixels)
{
    // Below 54, the fixed fields written next would overlap the pixel bytes.
    if (h.offBits < FILE_HEADER_SIZE + INFO_HEADER_SIZE)
        abort();  // a test bug: such files are made by patching a whole one
    Bytes file(h.offBits + pixels.size());
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, (uint32_t)file.size());
    put32(file, PIXEL_OFFSET, h.offBits);
    put32(file, INFO_SIZE, h.infoSize);
    put32(file, WIDTH, (uint32_t)h.width);
    put32(file, HEIGHT, (uint32_t)h.height);
    // Planes, which is 1 in every file built here.
    put16(file, 26, 1);
    put16(file, BIT_COUNT, h.bitCount);
    put32(file, COMPRESSION, h.compression);
    put32(file, SIZE_IMAGE, h.sizeImage);
    put32(file, 38, 2835);  // 72 dots per inch, as writers put it
    put32(file, 42, 2835);
    put32(file, 46, h.clrUsed);
    // Fills from byte 54 up to offBits; for a 124-byte V5 header, offBits is 138 and 84 marked
    // bytes follow the fixed fields.
    for (size_t i = FILE_HEADER_SIZE + INFO_HEADER_SIZE; i < h.offBits; ++i)
        file[i] = (unsigned char)(FILLER_MARK + i);
    std::copy(pixels.begin(), pixels.end(), file.begin() + h.offBits);
    return file;
}

Bytes coreFile(uint16_t width, uint16_t height, uint16_t bitCount, const Bytes& pixels)
{
    // 14 + 12 = 26 bytes of headers; the core header keeps width, height, planes and depth as
    // 16-bit fields at 18 to 24.
    const size_t headers = FILE_HEADER_SIZE + CORE_HEADER_SIZE;
    Bytes file(headers + pixels.size());
    file[0] = 'B';
    file[1] = 'M';
    put32(file, 2, (uint32_t)file.size());
    put32(file, PIXEL_OFFSET, (uint32_t)headers);
    put32(file, INFO_SIZE, (uint32_t)CORE_HEADER_SIZE);
    put16(file, 18, width);
    put16(file, 20, height);
    put16(file, 22, 1);  // planes
    put16(file, 24, bitCount);
    std::copy(pixels.begin(), pixels.end(), file.begin() + headers);
    return file;
}

unsigned char channel(int x, int y, Channel c)
{
    switch (c) {
    case RED:
        return (unsigned char)(1 + 37 * x + 11 * y);
    case GREEN:
        return (unsigned char)(90 + 5 * x + 53 * y);
    case BLUE:
        return (unsigned char)(170 + 71 * x + 3 * y);
    }
    return 0;
}

Stored picture(int width, int height)
{
    Stored s;
    int rowBytes = 3 * width;
    // Rows pad to a multiple of 4: a width of 5 gives 15 bytes and 1 padding byte, while a width
    // of 4 gives 12 bytes and none.
    int padding = (ROW_ALIGNMENT - rowBytes % ROW_ALIGNMENT) % ROW_ALIGNMENT;
    for (int stored = 0; stored < height; ++stored) {
        // Stored row 0 is the bottom row, so with a height of 2 it holds y = 1.
        int y = height - 1 - stored;
        for (int x = 0; x < width; ++x) {
            s.file.insert(s.file.end(), {channel(x, y, BLUE), channel(x, y, GREEN), channel(x, y, RED)});
            s.expected.insert(s.expected.end(), {channel(x, y, RED), channel(x, y, GREEN), channel(x, y, BLUE)});
        }
        for (int k = 0; k < padding; ++k) {
            // The mark depends on the row and the byte within the padding, and the modulo keeps it
            // within 16 values of the base.
            unsigned char mark = (unsigned char)(PADDING_MARK + (stored * 3 + k) % 16);
            s.file.push_back(mark);
            s.expected.push_back(mark);
        }
    }
    return s;
}

Bytes depthProbePixels()
{
    // Two rows of 12 bytes plus 8 spare bytes give 32, which is 4 x 2 pixels at 4 bytes each, the
    // size at 32 bits per pixel.
    Bytes pixels = picture(4, 2).file;
    for (unsigned char spare = 0x61; spare <= 0x68; ++spare)
        pixels.push_back(spare);
    return pixels;
}

int openDescriptors()
{
#ifdef _WIN32
    // Callers treat -1 as "cannot count" and skip descriptor checks.
    return -1;
#else
    // The listing's own descriptor is counted on every call alike.
    DIR* list = opendir("/proc/self/fd");
    if (list == nullptr) {
        ADD_FAILURE() << "cannot list this process's descriptors in /proc/self/fd";
        return -1;
    }
    int count = 0;
    while (const dirent* entry = readdir(list))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(list);
    return count;
#endif
}

// A new folder under the system's temporary folder; creating it is what
// claims the name, so parallel runs never share one.
const std::string& tempDir()
{
    std::string& name = tempDirName();
    if (name.empty()) {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        long long stamp = (long long)std::chrono::steady_clock::now().time_since_epoch().count();
        // create_directory returns false without error when the candidate already exists, so the
        // next attempt number is tried; a reported error ends the loop.
        for (int attempt = 0; attempt < 1000 && name.empty() && !error; ++attempt) {
            std::filesystem::path candidate =
                base / ("fogseek-bitmap-" + std::to_string(stamp) + "-" + std::to_string(attempt));
            if (std::filesystem::create_directory(candidate, error))
                name = candidate.string();
        }
        if (name.empty())
            abort();
    }
    return name;
}

std::string writeTemp(const std::string& name, const Bytes& bytes)
{
    std::string path = tempDir() + "/" + name;
    FILE* file = fopen(path.c_str(), "wb");
    // fclose still runs after a short write, and a failed close also counts as not written.
    bool written = file != nullptr && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr)
        written = fclose(file) == 0 && written;
    // EXPECT rather than ASSERT, so the path is returned and the test goes on.
    EXPECT_TRUE(written) << "could not write " << path;
    return path;
}

}  // namespace bmptest
