// The picture checker run as a person runs it: on files of every kind it must
// explain, reading its output line by line and its exit status. Where
// ImageMagick is installed, the command it suggests is run as printed and
// its result must then pass the checker.
#include <gtest/gtest.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "bitmap_test_support.h"

namespace {

using bmptest::Bytes;

const std::string CHECKER = CHECK_PICTURE;
const std::string DATA_DIR = FOGSEEK_BITMAP_DATA_DIR;
const char* const CONVERT = "/usr/bin/convert";
constexpr int EXIT_UNUSABLE = 1;
constexpr int EXIT_USAGE = 2;

struct CheckerRun {
    int status;
    std::vector<std::string> lines;
};

CheckerRun runChecker(const std::string& arguments)
{
    CheckerRun run{-1, {}};
    FILE* pipe = popen((CHECKER + " " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::string line;
    for (int c; (c = fgetc(pipe)) != EOF;) {
        if (c == '\n') {
            run.lines.push_back(line);
            line.clear();
        } else {
            line += (char)c;
        }
    }
    if (!line.empty())
        run.lines.push_back(line);
    int status = pclose(pipe);
#ifdef _WIN32
    run.status = status;  // the command's own exit code
#else
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return run;
}

std::string shellQuoted(const std::string& text)
{
    return "'" + text + "'";
}

Bytes readFile(const std::string& path)
{
    Bytes bytes;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    for (int c; (c = fgetc(file)) != EOF;)
        bytes.push_back((unsigned char)c);
    fclose(file);
    return bytes;
}

Bytes usableFile()
{
    return bmptest::bmpFile(bmptest::header(4, 2, 0), bmptest::picture(4, 2).file);
}

// What the second line suggests: remaking the file from itself (and whether
// ImageMagick can read this one, so that the command can be run here), or
// making it from another picture.
enum Remedy { NO_REMEDY, FROM_ANOTHER_PICTURE, FROM_ITSELF, FROM_ITSELF_RUNNABLE };

struct CheckCase {
    const char* name;
    Bytes (*make)();  // the file's bytes; none for the cases that make no file
    const char* verdict;  // what follows "NAME: " on the first line, as a regular expression
    Remedy remedy;
};

Bytes topDown()
{
    bmptest::Header header = bmptest::header(4, 2, 0);
    header.height = -2;
    return bmptest::bmpFile(header, bmptest::picture(4, 2).file);
}

Bytes tooLarge()
{
    const int width = bmptest::MAX_DIMENSION + 1;
    return bmptest::bmpFile(bmptest::header(width, 1, 0), bmptest::picture(width, 1).file);
}

Bytes truncated()
{
    Bytes file = usableFile();
    file.pop_back();
    return file;
}

Bytes pngRenamed()
{
    return readFile(DATA_DIR + "/pictures/logo.png");
}

// What `convert logo.png logo.bmp` writes for a picture with transparency.
Bytes writtenWithAlpha()
{
    return readFile(DATA_DIR + "/pictures/logo-as-written.bmp");
}

// A 24-bit file whose pixels are run-length encoded.
Bytes compressed()
{
    return readFile(DATA_DIR + "/bmpsuite/q/rgb24rle24.bmp");
}

Bytes emptyFile()
{
    return {};
}

const CheckCase CHECK_CASES[] = {
    {"Usable", usableFile, R"(usable \(4 x 2, 24 bits per pixel\))", NO_REMEDY},
    {"Missing", nullptr, "not usable: it cannot be opened: No such file or directory", FROM_ANOTHER_PICTURE},
    {"Directory", nullptr, R"(not usable: it is not a regular file \(a directory\))", FROM_ANOTHER_PICTURE},
    {"Empty", emptyFile, "not usable: it is too short to hold a BMP file's 54 bytes of headers", FROM_ANOTHER_PICTURE},
    {"PngRenamed", pngRenamed, R"(not usable: it is not a BMP file \(it does not start with "BM"\))",
     FROM_ITSELF_RUNNABLE},
    {"ThirtyTwoBit", writtenWithAlpha,
     R"(not usable \(16 x 12, 32 bits per pixel\): fogseek takes 24 bits per pixel only)", FROM_ITSELF_RUNNABLE},
    {"TopDown", topDown,
     R"(not usable \(4 x -2, 24 bits per pixel\): its rows are stored top down \(negative height\), .*)",
     FROM_ITSELF_RUNNABLE},
    // Run-length encoded 24-bit rows, which ImageMagick does not read either.
    {"Compressed", compressed, R"(not usable \(127 x 64, 24 bits per pixel\): its pixels are compressed, .*)",
     FROM_ITSELF},
    {"TooLarge", tooLarge,
     R"(not usable \(4097 x 1, 24 bits per pixel\): it is larger than fogseek takes \(at most 4096 x 4096\))",
     FROM_ITSELF_RUNNABLE},
    {"Truncated", truncated, R"(not usable \(4 x 2, 24 bits per pixel\): the file ends before its last row of pixels)",
     FROM_ANOTHER_PICTURE},
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string makeCase(const CheckCase& c)
{
    std::string path = bmptest::tempDir() + "/check-" + c.name + ".bmp";
    if (c.make != nullptr)
        return bmptest::writeTemp("check-" + std::string(c.name) + ".bmp", c.make());
    if (std::string(c.name) == "Directory")
        std::filesystem::create_directory(path);
    return path;
}

class CheckPicture : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckPicture, SaysWhetherFogseekUsesTheFileAndWhy)
{
    const CheckCase& c = GetParam();
    std::string path = makeCase(c);
    CheckerRun run = runChecker(shellQuoted(path));
    EXPECT_EQ(run.status, c.remedy == NO_REMEDY ? 0 : EXIT_UNUSABLE);
    ASSERT_EQ(run.lines.size(), c.remedy == NO_REMEDY ? 1u : 2u) << "one line of verdict, and a remedy when refused";
    const std::string lead = path + ": ";
    ASSERT_EQ(run.lines[0].compare(0, lead.size(), lead), 0) << run.lines[0];
    EXPECT_TRUE(std::regex_match(run.lines[0].substr(lead.size()), std::regex(c.verdict))) << run.lines[0];
    if (c.remedy == NO_REMEDY)
        return;
    const std::string remedyLead = "  to make a usable one, run: convert ";
    std::string source = c.remedy == FROM_ANOTHER_PICTURE ? "YOUR-PICTURE" : shellQuoted(path);
    ASSERT_EQ(run.lines[1].compare(0, remedyLead.size() + source.size(), remedyLead + source), 0) << run.lines[1];
    EXPECT_EQ(run.lines[1].substr(run.lines[1].size() - path.size() - 7), "BMP3:" + shellQuoted(path)) << run.lines[1];
    if (c.remedy != FROM_ITSELF_RUNNABLE || access(CONVERT, X_OK) != 0)
        return;
    std::string command = CONVERT + run.lines[1].substr(remedyLead.size() - 1);
    ASSERT_EQ(system(command.c_str()), 0) << command;
    CheckerRun after = runChecker(shellQuoted(path));
    EXPECT_EQ(after.status, 0) << "after " << command << ": " << (after.lines.empty() ? "" : after.lines[0]);
}

INSTANTIATE_TEST_SUITE_P(Checker, CheckPicture, ::testing::ValuesIn(CHECK_CASES),
                         [](const ::testing::TestParamInfo<CheckCase>& p) { return std::string(p.param.name); });

TEST(Checker, ExitsZeroOnlyWhenEveryFileIsUsable)
{
    std::string first = bmptest::writeTemp("usable-1.bmp", usableFile());
    std::string second = bmptest::writeTemp("usable-2.bmp", usableFile());
    std::string missing = bmptest::tempDir() + "/absent.bmp";
    CheckerRun both = runChecker(shellQuoted(first) + " " + shellQuoted(second));
    EXPECT_EQ(both.status, 0);
    EXPECT_EQ(both.lines.size(), 2u);
    CheckerRun oneMissing = runChecker(shellQuoted(first) + " " + shellQuoted(missing) + " " + shellQuoted(second));
    EXPECT_EQ(oneMissing.status, EXIT_UNUSABLE);
    EXPECT_EQ(oneMissing.lines.size(), 4u) << "every file is judged, not only those before the first refusal";
    CheckerRun none = runChecker("");
    EXPECT_EQ(none.status, EXIT_USAGE);
}

}  // namespace
