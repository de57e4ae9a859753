// The loader against files another program wrote: ImageMagick's 24-bit
// output in its default and its 40-byte-header flavour, and the BMP Suite
// collection kept beside these tests; whatever loads must match ImageMagick's
// own decode exactly.
#include "app/bitmap.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "bitmap_test_support.h"

namespace {

using bmptest::Bytes;

// The real ImageMagick; another `convert` may come first on PATH.
const char* const CONVERT = "/usr/bin/convert";
const std::string SUITE_DIR = FOGSEEK_BMPSUITE_DIR;
constexpr int ROW_ALIGNMENT = 4;
// The whole collection but the two files that embed a colour profile.
constexpr size_t SUITE_FILES = 88;

// The reference decode runs through a POSIX shell, which a Windows build
// does not have even where the file is there (under Wine).
bool haveConvert()
{
#ifdef _WIN32
    return false;
#else
    return access(CONVERT, X_OK) == 0;
#endif
}

std::string shellQuoted(const std::string& text)
{
    return "'" + text + "'";
}

// Runs a shell command; true when it ran and exited 0. Its output goes to `out`.
bool run(const std::string& command, Bytes* out)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return false;
    unsigned char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out->insert(out->end(), chunk, chunk + got);
    return pclose(pipe) == 0;
}

// ImageMagick's decode: rows top first, R, G, B, no row padding.
Bytes referenceRgb(const std::string& path)
{
    Bytes rgb;
    EXPECT_TRUE(run(std::string(CONVERT) + " " + shellQuoted(path) + " -depth 8 rgb:- 2>/dev/null", &rgb))
        << "ImageMagick could not decode " << path;
    return rgb;
}

size_t uploadSize(const BitmapInfo& info)
{
    size_t rowBytes = 3 * (size_t)info.biWidth;
    size_t stride = (rowBytes + ROW_ALIGNMENT - 1) / ROW_ALIGNMENT * ROW_ALIGNMENT;
    return stride * (size_t)info.biHeight;
}

// Reads every byte the upload would read, so that a short buffer shows up
// under AddressSanitizer; the sum only keeps the reads from being dropped.
void touchUploadBytes(const unsigned char* pixels, const BitmapInfo& info)
{
    unsigned sum = 0;
    for (size_t i = 0; i < uploadSize(info); ++i)
        sum += pixels[i];
    volatile unsigned sink = sum;
    (void)sink;
}

// The loader's rows run bottom first with padding; the reference's top first without.
::testing::AssertionResult matchesReference(const unsigned char* pixels, const BitmapInfo& info, const Bytes& reference)
{
    size_t width = (size_t)info.biWidth, height = (size_t)info.biHeight;
    size_t rowBytes = 3 * width;
    size_t stride = uploadSize(info) / height;
    if (reference.size() != rowBytes * height)
        return ::testing::AssertionFailure() << "the reference holds " << reference.size() << " bytes, not "
                                             << rowBytes * height;
    for (size_t row = 0; row < height; ++row) {
        const unsigned char* got = pixels + row * stride;
        const unsigned char* want = reference.data() + (height - 1 - row) * rowBytes;
        auto diff = std::mismatch(got, got + rowBytes, want);
        if (diff.first != got + rowBytes)
            return ::testing::AssertionFailure()
                   << "stored row " << row << " differs at byte " << (diff.first - got) << ": got "
                   << (int)*diff.first << ", ImageMagick has " << (int)*diff.second;
    }
    return ::testing::AssertionSuccess();
}

struct WrittenCase {
    const char* flavour;
    uint32_t infoSize;  // what that flavour writes, so the case tests what it claims
    int width;
    int height;
};

void PrintTo(const WrittenCase& c, std::ostream* os)
{
    *os << c.flavour << " " << c.width << "x" << c.height;
}

// A Windows build has no shell to run the reference decode in, so these
// cases exist only where they can run, rather than skip there.
#ifndef _WIN32
class ImageMagickFiles : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(ImageMagickFiles, DecodeExactlyAsImageMagickDoes)
{
    if (!haveConvert())
        GTEST_SKIP() << CONVERT << " is not installed";
    const WrittenCase& c = GetParam();
    std::string stem = std::string(c.flavour) + "-" + std::to_string(c.width) + "x" + std::to_string(c.height);
    Bytes rgb;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            rgb.insert(rgb.end(), {bmptest::channel(x, y, bmptest::RED), bmptest::channel(x, y, bmptest::GREEN),
                                   bmptest::channel(x, y, bmptest::BLUE)});
    std::string raw = bmptest::writeTemp(stem + ".rgb", rgb);
    std::string bmp = bmptest::tempDir() + "/" + stem + ".bmp";
    Bytes ignored;
    ASSERT_TRUE(run(std::string(CONVERT) + " -size " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                        " -depth 8 rgb:" + shellQuoted(raw) + " -type TrueColor " + c.flavour + ":" + shellQuoted(bmp),
                    &ignored));

    BitmapInfo info{};
    unsigned char* pixels = loadBitmap(bmp.c_str(), &info);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(info.biBitCount, 24);
    EXPECT_EQ(info.biSize, c.infoSize);
    EXPECT_EQ(info.biWidth, c.width);
    EXPECT_EQ(info.biHeight, c.height);
    if (info.biWidth == c.width && info.biHeight == c.height) {
        EXPECT_TRUE(matchesReference(pixels, info, referenceRgb(bmp)));
    }
    free(pixels);
}

const WrittenCase WRITTEN_CASES[] = {
    {"bmp", 124, 4, 4}, {"bmp", 124, 5, 3}, {"bmp", 124, 1, 7}, {"bmp", 124, 13, 9}, {"bmp", 124, 64, 32},
    {"bmp3", 40, 4, 4}, {"bmp3", 40, 5, 3}, {"bmp3", 40, 2, 5}, {"bmp3", 40, 127, 6}, {"bmp3", 40, 64, 32},
};

INSTANTIATE_TEST_SUITE_P(Loader, ImageMagickFiles, ::testing::ValuesIn(WRITTEN_CASES),
                         [](const ::testing::TestParamInfo<WrittenCase>& p) {
                             return std::string(p.param.flavour) + "_" + std::to_string(p.param.width) + "x" +
                                    std::to_string(p.param.height);
                         });

TEST(BmpSuite, Rgb24DecodesExactly)
{
    if (!haveConvert())
        GTEST_SKIP() << CONVERT << " is not installed";
    std::string path = SUITE_DIR + "/g/rgb24.bmp";
    BitmapInfo info{};
    unsigned char* pixels = loadBitmap(path.c_str(), &info);
    ASSERT_NE(pixels, nullptr);
    // 127 pixels wide: every row but the first would be garbled by a walk
    // that ignores the padding.
    EXPECT_EQ(info.biWidth, 127);
    EXPECT_EQ(info.biHeight, 64);
    EXPECT_TRUE(matchesReference(pixels, info, referenceRgb(path)));
    free(pixels);
}
#endif

// Every file of the collection, good, questionable or bad, is either refused
// or gives a buffer the upload can read whole, with ImageMagick's pixels.
TEST(BmpSuite, EveryFileIsRefusedOrDecodedExactly)
{
    ASSERT_TRUE(std::filesystem::is_directory(SUITE_DIR)) << SUITE_DIR << " is missing";
    std::vector<std::string> loaded;
    size_t tried = 0;
    for (const char* group : {"g", "q", "b"}) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(SUITE_DIR + "/" + group))
            if (entry.path().extension() == ".bmp")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            std::string path = SUITE_DIR + "/" + group + "/" + name;
            SCOPED_TRACE(path);
            ++tried;
            BitmapInfo info{};
            unsigned char* pixels = loadBitmap(path.c_str(), &info);
            if (pixels == nullptr)
                continue;
            loaded.push_back(std::string(group) + "/" + name);
            EXPECT_EQ(info.biBitCount, 24);
            EXPECT_EQ(info.biCompression, 0u);
            EXPECT_GE(info.biWidth, 1);
            EXPECT_GE(info.biHeight, 1);
            touchUploadBytes(pixels, info);
            if (haveConvert()) {
                EXPECT_TRUE(matchesReference(pixels, info, referenceRgb(path)));
            }
            free(pixels);
        }
    }
    std::string list;
    for (const std::string& name : loaded)
        list += (list.empty() ? "" : " ") + name;
    std::cout << "loaded " << loaded.size() << " of " << tried << ": " << list << "\n";
    RecordProperty("loaded", list);
    EXPECT_EQ(tried, SUITE_FILES) << "files of the collection are missing from " << SUITE_DIR;
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), "g/rgb24.bmp"), loaded.end());
}

}  // namespace
