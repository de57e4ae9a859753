// The picture checker run as a person runs it: on files of every kind it must
// explain, under names a shell or ImageMagick could misread, reading its
// output line by line and its exit status. Every command it prints is run
// by a shell with `convert` standing for a function that lists its
// arguments, and, where ImageMagick is installed and can read the file, run
// for real, after which the checker must take the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
// Far more than the checker takes on any of these files, even under an emulator.
constexpr int CHECKER_LIMIT_SECONDS = 60;
constexpr int EXIT_TIMED_OUT = 124;  // what `timeout` exits with when the limit ends a command
const std::string REMEDY_LEAD = "  to make a usable one, run: ";
const std::string WARNING_LEAD = "  warning: ";
const std::string RUN_LEAD = ", run: ";

// Quoted for a POSIX shell, whatever the text holds.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct CommandRun {
    int status;
    std::vector<std::string> lines;
};

// Runs a shell command in `dir`, with its output and errors as lines.
CommandRun runIn(const std::string& dir, const std::string& command)
{
    CommandRun run{-1, {}};
    FILE* pipe = popen(("cd " + shellQuoted(dir) + " && { " + command + "\n} 2>&1").c_str(), "r");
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
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A checker that waits on a named pipe would otherwise hold the test for
// ever; `timeout` ends it and says so in its status.
CommandRun runChecker(const std::string& dir, const std::vector<std::string>& names)
{
    std::string command = "timeout " + std::to_string(CHECKER_LIMIT_SECONDS) + " " + CHECKER;
    for (const std::string& name : names)
        command += " " + shellQuoted(name);
    CommandRun run = runIn(dir, command);
    EXPECT_NE(run.status, EXIT_TIMED_OUT) << "the checker was still running after " << CHECKER_LIMIT_SECONDS << " s";
    return run;
}

// The arguments a printed command gives `convert`, as the shell splits them.
std::vector<std::string> convertArguments(const std::string& dir, const std::string& command)
{
    return runIn(dir, "convert() { printf '%s\\n' \"$@\"; }; " + command).lines;
}

bool haveConvert()
{
    return access(CONVERT, X_OK) == 0;
}

// Runs a printed command with the real ImageMagick; true when it succeeded.
bool runWithImageMagick(const std::string& dir, const std::string& command)
{
    return runIn(dir, std::string("convert() { ") + CONVERT + " \"$@\"; }; " + command).status == 0;
}

// The name a command gives ImageMagick, which may lead it with "./" so that
// it is not taken for an option or a format.
std::string withoutDotSlash(const std::string& name)
{
    return name.compare(0, 2, "./") == 0 ? name.substr(2) : name;
}

// A folder of the test's own, holding nothing yet.
std::string caseDir(const std::string& name)
{
    std::string dir = bmptest::tempDir() + "/" + name;
    std::filesystem::create_directory(dir);
    return dir;
}

std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void writeFile(const std::string& path, const Bytes& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    bool written = file != nullptr && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file != nullptr)
        written = fclose(file) == 0 && written;
    EXPECT_TRUE(written) << "could not write " << path;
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

Bytes v5Header()
{
    bmptest::Header header = bmptest::header(4, 2, 0);
    header.infoSize = 124;
    header.offBits = 14 + header.infoSize;
    return bmptest::bmpFile(header, bmptest::picture(4, 2).file);
}

Bytes emptyFile()
{
    return {};
}

Bytes oneByte()
{
    return {'B'};
}

// Two bytes are enough to tell that a file is not a BMP file.
Bytes twoBytesNotBm()
{
    return {'P', 'K'};
}

// What ImageMagick's BMP2 writes: the 12-byte OS/2 header.
Bytes coreHeader()
{
    return bmptest::coreFile(4, 2, 24, bmptest::picture(4, 2).file);
}

// What makes an entry at a path: a file of the bytes `make` returns, or
// another kind of entry, or nothing.
enum EntryKind { FILE_ENTRY, NO_ENTRY, DIRECTORY_ENTRY, FIFO_ENTRY };

struct Entry {
    EntryKind kind;
    Bytes (*make)();   // a file's bytes
    const char* copy;  // or a file to copy, under tests/bitmap
};

Entry bytesOf(Bytes (*make)())
{
    return {FILE_ENTRY, make, nullptr};
}

Entry copyOf(const char* file)
{
    return {FILE_ENTRY, nullptr, file};
}

void makeEntry(const Entry& entry, const std::string& path)
{
    switch (entry.kind) {
    case FILE_ENTRY:
        writeFile(path, entry.make != nullptr ? entry.make() : readFile(DATA_DIR + "/" + entry.copy));
        break;
    case DIRECTORY_ENTRY:
        std::filesystem::create_directory(path);
        break;
    case FIFO_ENTRY:
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << "mkfifo " << path;
        break;
    case NO_ENTRY:
        break;
    }
}

// What the second line suggests: nothing (a usable file, or no file at
// all), remaking the file from itself (and whether ImageMagick can read
// this one, so that the command can be run here), or making it from another
// picture.
enum Remedy { NO_REMEDY, NO_CONVERSION, FROM_ANOTHER_PICTURE, FROM_ITSELF, FROM_ITSELF_RUNNABLE };

struct CheckCase {
    const char* name;
    const char* fileName;  // as given to the checker, in a folder of the case's own
    Entry entry;
    const char* verdict;  // what follows "NAME: " on the first line, as a regular expression
    Remedy remedy;
};

const char* const TOP_DOWN_VERDICT =
    R"(not usable \(4 x -2, 24 bits per pixel\): its rows are stored top down \(negative height\), .*)";

const CheckCase CHECK_CASES[] = {
    {"Usable", "usable.bmp", bytesOf(usableFile), R"(usable \(4 x 2, 24 bits per pixel\))", NO_REMEDY},
    {"V5Header", "v5.bmp", bytesOf(v5Header), R"(usable \(4 x 2, 24 bits per pixel; 124-byte V5 header\))",
     NO_REMEDY},
    {"Missing", "missing.bmp", {NO_ENTRY, nullptr, nullptr},
     "not usable: it cannot be opened: No such file or directory", FROM_ANOTHER_PICTURE},
    {"Directory", "folder.bmp", {DIRECTORY_ENTRY, nullptr, nullptr},
     R"(not usable: it is not a regular file \(a directory\))", NO_CONVERSION},
    {"Fifo", "pipe.bmp", {FIFO_ENTRY, nullptr, nullptr},
     R"(not usable: it is not a regular file \(a pipe, device or socket\))", NO_CONVERSION},
    {"Empty", "empty.bmp", bytesOf(emptyFile),
     "not usable: it is too short to hold a BMP file's 54 bytes of headers", FROM_ANOTHER_PICTURE},
    {"OneByte", "one.bmp", bytesOf(oneByte),
     "not usable: it is too short to hold a BMP file's 54 bytes of headers", FROM_ANOTHER_PICTURE},
    {"TwoBytesNotBm", "two.bmp", bytesOf(twoBytesNotBm),
     R"(not usable: it is not a BMP file \(it does not start with "BM"\))", FROM_ITSELF},
    {"PngRenamed", "logo.bmp", copyOf("pictures/logo.png"),
     R"(not usable: it is not a BMP file \(it does not start with "BM"\))", FROM_ITSELF_RUNNABLE},
    // What `convert logo.png logo.bmp` writes for a picture with transparency.
    {"ThirtyTwoBit", "alpha.bmp", copyOf("pictures/logo-as-written.bmp"),
     R"(not usable \(16 x 12, 32 bits per pixel; 124-byte V5 header\): fogseek takes 24 bits per pixel only)",
     FROM_ITSELF_RUNNABLE},
    {"TopDown", "top-down.bmp", bytesOf(topDown), TOP_DOWN_VERDICT, FROM_ITSELF_RUNNABLE},
    // CommandRun-length encoded 24-bit rows, which ImageMagick does not read either.
    {"Compressed", "rle.bmp", copyOf("bmpsuite/q/rgb24rle24.bmp"),
     R"(not usable \(127 x 64, 24 bits per pixel; 64-byte OS/2 2.x header\): its pixels are compressed, .*)",
     FROM_ITSELF},
    {"TooLarge", "large.bmp", bytesOf(tooLarge),
     R"(not usable \(4097 x 1, 24 bits per pixel\): it is larger than fogseek takes \(at most 4096 x 4096\))",
     FROM_ITSELF_RUNNABLE},
    {"Truncated", "cut.bmp", bytesOf(truncated),
     R"(not usable \(4 x 2, 24 bits per pixel\): the file ends before its last row of pixels)", FROM_ANOTHER_PICTURE},
    // Sizes and depths as each kind of header lays them out.
    {"CoreHeader", "core.bmp", bytesOf(coreHeader),
     R"(not usable \(4 x 2, 24 bits per pixel; 12-byte OS/2 1\.x core header\): fogseek does not read this older )"
     R"(kind of header, which keeps the sizes in 16 bits; .*)",
     FROM_ITSELF_RUNNABLE},
    {"CorePalette", "pal8os2.bmp", copyOf("bmpsuite/g/pal8os2.bmp"),
     R"(not usable \(127 x 64, 8 bits per pixel; 12-byte OS/2 1\.x core header\): fogseek does not read .*)",
     FROM_ITSELF_RUNNABLE},
    // Debian 12's ImageMagick reads this cut header and Debian 13's does not,
    // so its command is checked but not run.
    {"ShortOs2Header", "os2-16.bmp", copyOf("bmpsuite/q/pal8os2v2-16.bmp"),
     R"(not usable \(127 x 64, 8 bits per pixel; 16-byte OS/2 2\.x header cut to its first fields\): )"
     R"(fogseek does not read a header shorter than the 40-byte info header)",
     FROM_ITSELF},
    {"UnknownHeader", "odd.bmp", copyOf("bmpsuite/b/badheadersize.bmp"),
     R"(not usable \(127 x 64, 1 bit per pixel; 66-byte header of no known kind\): fogseek takes 24 bits .*)",
     FROM_ITSELF_RUNNABLE},
    // Names that a shell or ImageMagick would take for something else.
    {"NameWithSpaces", "my floor.bmp", bytesOf(topDown), TOP_DOWN_VERDICT, FROM_ITSELF_RUNNABLE},
    {"NameWithQuotes", "it's \"x\".bmp", bytesOf(topDown), TOP_DOWN_VERDICT, FROM_ITSELF_RUNNABLE},
    {"NameWithDollar", "$HOME$(touch dollar).bmp", bytesOf(topDown), TOP_DOWN_VERDICT, FROM_ITSELF_RUNNABLE},
    {"NameWithBackticks", "`touch tick`.bmp", bytesOf(topDown), TOP_DOWN_VERDICT, FROM_ITSELF_RUNNABLE},
    {"NameLikeAnOption", "-monochrome.bmp", bytesOf(topDown), TOP_DOWN_VERDICT, FROM_ITSELF_RUNNABLE},
    {"NameLikeAFormat", "gray:floor.bmp", bytesOf(topDown), TOP_DOWN_VERDICT, FROM_ITSELF_RUNNABLE},
    {"NameLikeStandardOutput", "-", bytesOf(topDown), TOP_DOWN_VERDICT, FROM_ITSELF_RUNNABLE},
    {"MissingUnderAStrangeName", "-$(touch gone) it's.bmp", {NO_ENTRY, nullptr, nullptr},
     "not usable: it cannot be opened: No such file or directory", FROM_ANOTHER_PICTURE},
};

void PrintTo(const CheckCase& c, std::ostream* os)
{
    *os << c.name;
}

// The command at the end of a line, after ", run: " or the remedy's lead.
std::string commandIn(const std::string& line)
{
    size_t at = line.rfind(RUN_LEAD);
    return at == std::string::npos ? "" : line.substr(at + RUN_LEAD.size());
}

// A command gives ImageMagick the file under its own name, or a picture to
// make it from, and writes the result under the file's name.
void expectCommandNamesTheFile(const std::string& dir, const std::string& command, const std::string& fileName,
                               bool fromAnotherPicture)
{
    std::vector<std::string> before = entries(dir);
    std::vector<std::string> arguments = convertArguments(dir, command);
    EXPECT_EQ(entries(dir), before) << "the shell ran part of the name: " << command;
    ASSERT_GE(arguments.size(), 2u) << command;
    if (fromAnotherPicture) {
        EXPECT_EQ(arguments.front(), "YOUR-PICTURE") << command;
    } else {
        EXPECT_EQ(withoutDotSlash(arguments.front()), fileName) << command;
        EXPECT_NE(arguments.front()[0], '-') << "ImageMagick would take the file for an option: " << command;
    }
    const std::string format = "BMP3:";
    ASSERT_EQ(arguments.back().compare(0, format.size(), format), 0) << command;
    std::string written = arguments.back().substr(format.size());
    EXPECT_EQ(withoutDotSlash(written), fileName) << command;
    EXPECT_NE(written, "-") << "ImageMagick would write to its standard output: " << command;
}

// Runs the command with ImageMagick, after which the checker must take the
// file, and nothing else may have appeared beside it.
void expectCommandMakesItUsable(const std::string& dir, const std::string& command, const std::string& fileName)
{
    ASSERT_TRUE(runWithImageMagick(dir, command)) << command;
    CommandRun after = runChecker(dir, {fileName});
    EXPECT_EQ(after.status, 0) << "after " << command << ": " << (after.lines.empty() ? "" : after.lines[0]);
    EXPECT_EQ(entries(dir), std::vector<std::string>{fileName}) << command;
}

class CheckPicture : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckPicture, SaysWhetherFogseekUsesTheFileAndWhy)
{
    const CheckCase& c = GetParam();
    std::string dir = caseDir(c.name);
    makeEntry(c.entry, dir + "/" + c.fileName);
    CommandRun run = runChecker(dir, {c.fileName});
    bool usable = c.remedy == NO_REMEDY;
    bool commandLine = !usable && c.remedy != NO_CONVERSION;
    EXPECT_EQ(run.status, usable ? 0 : EXIT_UNUSABLE);
    ASSERT_EQ(run.lines.size(), commandLine ? 2u : 1u) << "one line of verdict, and a command when one helps";
    const std::string lead = std::string(c.fileName) + ": ";
    ASSERT_EQ(run.lines[0].compare(0, lead.size(), lead), 0) << run.lines[0];
    EXPECT_TRUE(std::regex_match(run.lines[0].substr(lead.size()), std::regex(c.verdict))) << run.lines[0];
    if (!commandLine)
        return;
    ASSERT_EQ(run.lines[1].compare(0, REMEDY_LEAD.size(), REMEDY_LEAD), 0) << run.lines[1];
    std::string command = run.lines[1].substr(REMEDY_LEAD.size());
    expectCommandNamesTheFile(dir, command, c.fileName, c.remedy == FROM_ANOTHER_PICTURE);
    if (c.remedy == FROM_ITSELF_RUNNABLE && haveConvert())
        expectCommandMakesItUsable(dir, command, c.fileName);
}

INSTANTIATE_TEST_SUITE_P(Checker, CheckPicture, ::testing::ValuesIn(CHECK_CASES),
                         [](const ::testing::TestParamInfo<CheckCase>& p) { return std::string(p.param.name); });

// A usable picture whose sides older drivers refuse, and the power of two
// each side is resized to: the nearer one, the larger when halfway.
struct SidesCase {
    const char* name;
    const char* fileName;
    int width;
    int height;
    int resizedWidth;  // 0 when no warning is due
    int resizedHeight;
};

const SidesCase SIDES_CASES[] = {
    {"PowersOfTwo", "square.bmp", 64, 16, 0, 0},
    {"OnePixel", "dot.bmp", 1, 1, 0, 0},
    {"LargestAccepted", "wide.bmp", bmptest::MAX_DIMENSION, 2, 0, 0},
    {"NearerBelowAndAbove", "uneven.bmp", 5, 7, 4, 8},
    {"HalfwayGoesUp", "halfway.bmp", 3, 6, 4, 8},
    {"OnlyOneSideOff", "one-side.bmp", 64, 100, 64, 128},
    {"JustUnderTheLimit", "almost.bmp", bmptest::MAX_DIMENSION - 1, 1, bmptest::MAX_DIMENSION, 1},
    {"StrangeName", "-it's $(touch x).bmp", 5, 3, 4, 4},
};

void PrintTo(const SidesCase& c, std::ostream* os)
{
    *os << c.name;
}

class PictureSides : public ::testing::TestWithParam<SidesCase> {};

TEST_P(PictureSides, WarnWhenNotPowersOfTwo)
{
    const SidesCase& c = GetParam();
    std::string dir = caseDir(std::string("sides-") + c.name);
    writeFile(dir + "/" + c.fileName,
              bmptest::bmpFile(bmptest::header(c.width, c.height, 0), bmptest::picture(c.width, c.height).file));
    CommandRun run = runChecker(dir, {c.fileName});
    EXPECT_EQ(run.status, 0) << "a warning does not make a picture unusable";
    std::string shape = std::to_string(c.width) + " x " + std::to_string(c.height);
    ASSERT_GE(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0], std::string(c.fileName) + ": usable (" + shape + ", 24 bits per pixel)");
    if (c.resizedWidth == 0) {
        EXPECT_EQ(run.lines.size(), 1u) << "a warning for sides that are powers of two";
        return;
    }
    ASSERT_EQ(run.lines.size(), 2u);
    std::string resized = std::to_string(c.resizedWidth) + " x " + std::to_string(c.resizedHeight);
    EXPECT_EQ(run.lines[1].compare(0, WARNING_LEAD.size(), WARNING_LEAD), 0) << run.lines[1];
    EXPECT_NE(run.lines[1].find("to resize it to " + resized + RUN_LEAD), std::string::npos) << run.lines[1];
    std::string command = commandIn(run.lines[1]);
    expectCommandNamesTheFile(dir, command, c.fileName, false);
    if (!haveConvert())
        return;
    ASSERT_TRUE(runWithImageMagick(dir, command)) << command;
    CommandRun after = runChecker(dir, {c.fileName});
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.lines, std::vector<std::string>{std::string(c.fileName) + ": usable (" + resized +
                                                    ", 24 bits per pixel)"})
        << command;
}

INSTANTIATE_TEST_SUITE_P(Checker, PictureSides, ::testing::ValuesIn(SIDES_CASES),
                         [](const ::testing::TestParamInfo<SidesCase>& p) { return std::string(p.param.name); });

TEST(Checker, ExitsZeroOnlyWhenEveryFileIsUsable)
{
    std::string dir = caseDir("exit-status");
    writeFile(dir + "/usable-1.bmp", usableFile());
    writeFile(dir + "/usable-2.bmp", usableFile());
    writeFile(dir + "/uneven.bmp",
              bmptest::bmpFile(bmptest::header(5, 3, 0), bmptest::picture(5, 3).file));
    CommandRun all = runChecker(dir, {"usable-1.bmp", "uneven.bmp", "usable-2.bmp"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.lines.size(), 4u) << "three verdicts and one warning";
    CommandRun oneMissing = runChecker(dir, {"usable-1.bmp", "absent.bmp", "usable-2.bmp"});
    EXPECT_EQ(oneMissing.status, EXIT_UNUSABLE);
    EXPECT_EQ(oneMissing.lines.size(), 4u) << "every file is judged, not only those before the first refusal";
    CommandRun none = runChecker(dir, {});
    EXPECT_EQ(none.status, EXIT_USAGE);
}

}  // namespace
