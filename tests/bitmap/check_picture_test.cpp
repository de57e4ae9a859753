// The picture checker run as a person runs it: on files of every kind it must
// explain, under names a shell or ImageMagick could misread, reading its
// output line by line and its exit status. Every command it prints is run
// by a shell with `convert` standing for a function that lists its
// arguments, and, where ImageMagick is installed and can read the file, run
// for real, after which the checker must take the new file the command
// wrote, and the file it was about must be byte for byte as it was.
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
    const char* written;  // the file the command writes, beside the one checked
};

const char* const TOP_DOWN_VERDICT =
    R"(not usable \(4 x -2, 24 bits per pixel\): its rows are stored top down \(negative height\), .*)";

const CheckCase CHECK_CASES[] = {
    {"Usable", "usable.bmp", bytesOf(usableFile), R"(usable \(4 x 2, 24 bits per pixel\))", NO_REMEDY, nullptr},
    {"V5Header", "v5.bmp", bytesOf(v5Header), R"(usable \(4 x 2, 24 bits per pixel; 124-byte V5 header\))",
     NO_REMEDY, nullptr},
    {"Missing", "missing.bmp", {NO_ENTRY, nullptr, nullptr},
     "not usable: it cannot be opened: No such file or directory", FROM_ANOTHER_PICTURE, "missing.bmp"},
    {"Directory", "folder.bmp", {DIRECTORY_ENTRY, nullptr, nullptr},
     R"(not usable: it is not a regular file \(a directory\))", NO_CONVERSION, nullptr},
    {"Fifo", "pipe.bmp", {FIFO_ENTRY, nullptr, nullptr},
     R"(not usable: it is not a regular file \(a pipe, device or socket\))", NO_CONVERSION, nullptr},
    {"Empty", "empty.bmp", bytesOf(emptyFile),
     "not usable: it is too short to hold a BMP file's 54 bytes of headers", FROM_ANOTHER_PICTURE, "empty-2.bmp"},
    {"OneByte", "one.bmp", bytesOf(oneByte),
     "not usable: it is too short to hold a BMP file's 54 bytes of headers", FROM_ANOTHER_PICTURE, "one-2.bmp"},
    {"TwoBytesNotBm", "two.bmp", bytesOf(twoBytesNotBm),
     R"(not usable: it is not a BMP file \(it does not start with "BM"\))", FROM_ITSELF, "two-2.bmp"},
    // A picture of another format under its own name: the command writes the
    // name with ".bmp" for its extension.
    {"PngUnderItsOwnName", "my-floor.png", copyOf("pictures/logo.png"),
     R"(not usable: it is not a BMP file \(it does not start with "BM"\))", FROM_ITSELF_RUNNABLE, "my-floor.bmp"},
    {"PngRenamed", "logo.bmp", copyOf("pictures/logo.png"),
     R"(not usable: it is not a BMP file \(it does not start with "BM"\))", FROM_ITSELF_RUNNABLE, "logo-2.bmp"},
    // What `convert logo.png logo.bmp` writes for a picture with transparency.
    {"ThirtyTwoBit", "alpha.bmp", copyOf("pictures/logo-as-written.bmp"),
     R"(not usable \(16 x 12, 32 bits per pixel; 124-byte V5 header\): fogseek takes 24 bits per pixel only)",
     FROM_ITSELF_RUNNABLE, "alpha-2.bmp"},
    {"TopDown", "top-down.bmp", bytesOf(topDown), TOP_DOWN_VERDICT, FROM_ITSELF_RUNNABLE, "top-down-2.bmp"},
    // CommandRun-length encoded 24-bit rows, which ImageMagick does not read either.
    {"Compressed", "rle.bmp", copyOf("bmpsuite/q/rgb24rle24.bmp"),
     R"(not usable \(127 x 64, 24 bits per pixel; 64-byte OS/2 2.x header\): its pixels are compressed, .*)",
     FROM_ITSELF, "rle-2.bmp"},
    {"TooLarge", "large.bmp", bytesOf(tooLarge),
     R"(not usable \(4097 x 1, 24 bits per pixel\): it is larger than fogseek takes \(at most 4096 x 4096\))",
     FROM_ITSELF_RUNNABLE, "large-2.bmp"},
    {"Truncated", "cut.bmp", bytesOf(truncated),
     R"(not usable \(4 x 2, 24 bits per pixel\): the file ends before its last row of pixels)", FROM_ANOTHER_PICTURE,
     "cut-2.bmp"},
    // Sizes and depths as each kind of header lays them out.
    {"CoreHeader", "core.bmp", bytesOf(coreHeader),
     R"(not usable \(4 x 2, 24 bits per pixel; 12-byte OS/2 1\.x core header\): fogseek does not read this older )"
     R"(kind of header, which keeps the sizes in 16 bits; .*)",
     FROM_ITSELF_RUNNABLE, "core-2.bmp"},
    {"CorePalette", "pal8os2.bmp", copyOf("bmpsuite/g/pal8os2.bmp"),
     R"(not usable \(127 x 64, 8 bits per pixel; 12-byte OS/2 1\.x core header\): fogseek does not read .*)",
     FROM_ITSELF_RUNNABLE, "pal8os2-2.bmp"},
    // Debian 12's ImageMagick reads this cut header and Debian 13's does not,
    // so its command is checked but not run.
    {"ShortOs2Header", "os2-16.bmp", copyOf("bmpsuite/q/pal8os2v2-16.bmp"),
     R"(not usable \(127 x 64, 8 bits per pixel; 16-byte OS/2 2\.x header cut to its first fields\): )"
     R"(fogseek does not read a header shorter than the 40-byte info header)",
     FROM_ITSELF, "os2-16-2.bmp"},
    {"UnknownHeader", "odd.bmp", copyOf("bmpsuite/b/badheadersize.bmp"),
     R"(not usable \(127 x 64, 1 bit per pixel; 66-byte header of no known kind\): fogseek takes 24 bits .*)",
     FROM_ITSELF_RUNNABLE, "odd-2.bmp"},
    // Names that a shell or ImageMagick would take for something else.
    {"NameWithSpaces", "my floor.bmp", bytesOf(topDown), TOP_DOWN_VERDICT, FROM_ITSELF_RUNNABLE, "my floor-2.bmp"},
    {"NameWithQuotes", "it's \"x\".bmp", bytesOf(topDown), TOP_DOWN_VERDICT, FROM_ITSELF_RUNNABLE, "it's \"x\"-2.bmp"},
    {"NameWithDollar", "$HOME$(touch dollar).bmp", bytesOf(topDown), TOP_DOWN_VERDICT, FROM_ITSELF_RUNNABLE,
     "$HOME$(touch dollar)-2.bmp"},
    {"NameWithBackticks", "`touch tick`.bmp", bytesOf(topDown), TOP_DOWN_VERDICT, FROM_ITSELF_RUNNABLE,
     "`touch tick`-2.bmp"},
    {"NameLikeAnOption", "-monochrome.bmp", bytesOf(topDown), TOP_DOWN_VERDICT, FROM_ITSELF_RUNNABLE,
     "-monochrome-2.bmp"},
    {"NameLikeAFormat", "gray:floor.bmp", bytesOf(topDown), TOP_DOWN_VERDICT, FROM_ITSELF_RUNNABLE, "gray:floor-2.bmp"},
    {"NameLikeStandardOutput", "-", bytesOf(topDown), TOP_DOWN_VERDICT, FROM_ITSELF_RUNNABLE, "-.bmp"},
    {"MissingUnderAStrangeName", "-$(touch gone) it's.bmp", {NO_ENTRY, nullptr, nullptr},
     "not usable: it cannot be opened: No such file or directory", FROM_ANOTHER_PICTURE, "-$(touch gone) it's.bmp"},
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
// make it from, and writes the result under `written`, a name where nothing
// stands yet: never over the file it was asked about.
void expectCommandNamesTheFiles(const std::string& dir, const std::string& command, const std::string& fileName,
                                bool fromAnotherPicture, const std::string& written)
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
    std::string target = arguments.back().substr(format.size());
    EXPECT_EQ(withoutDotSlash(target), written) << command;
    EXPECT_NE(target[0], '-') << "ImageMagick would take the new file for an option or standard output: " << command;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir + "/" + written)))
        << "the command writes over a file that exists: " << command;
}

// Runs the command with ImageMagick, after which the checker must take the
// new file, the one checked must be byte for byte as it was, and nothing
// else may have appeared beside them.
void expectCommandMakesAUsableOne(const std::string& dir, const std::string& command, const std::string& fileName,
                                  const std::string& written)
{
    Bytes original = readFile(dir + "/" + fileName);
    std::vector<std::string> expected = entries(dir);
    expected.push_back(written);
    std::sort(expected.begin(), expected.end());
    ASSERT_TRUE(runWithImageMagick(dir, command)) << command;
    EXPECT_EQ(readFile(dir + "/" + fileName), original) << "the command changed the picture it was about: " << command;
    CommandRun after = runChecker(dir, {written});
    EXPECT_EQ(after.status, 0) << "after " << command << ": " << (after.lines.empty() ? "" : after.lines[0]);
    EXPECT_EQ(entries(dir), expected) << command;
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
    expectCommandNamesTheFiles(dir, command, c.fileName, c.remedy == FROM_ANOTHER_PICTURE, c.written);
    if (c.remedy == FROM_ITSELF_RUNNABLE && haveConvert())
        expectCommandMakesAUsableOne(dir, command, c.fileName, c.written);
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
    const char* written;  // the file the resizing command writes
};

const SidesCase SIDES_CASES[] = {
    {"PowersOfTwo", "square.bmp", 64, 16, 0, 0, nullptr},
    {"OnePixel", "dot.bmp", 1, 1, 0, 0, nullptr},
    {"LargestAccepted", "wide.bmp", bmptest::MAX_DIMENSION, 2, 0, 0, nullptr},
    {"NearerBelowAndAbove", "uneven.bmp", 5, 7, 4, 8, "uneven-2.bmp"},
    {"HalfwayGoesUp", "halfway.bmp", 3, 6, 4, 8, "halfway-2.bmp"},
    {"OnlyOneSideOff", "one-side.bmp", 64, 100, 64, 128, "one-side-2.bmp"},
    {"JustUnderTheLimit", "almost.bmp", bmptest::MAX_DIMENSION - 1, 1, bmptest::MAX_DIMENSION, 1, "almost-2.bmp"},
    {"StrangeName", "-it's $(touch x).bmp", 5, 3, 4, 4, "-it's $(touch x)-2.bmp"},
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
    expectCommandNamesTheFiles(dir, command, c.fileName, false, c.written);
    if (!haveConvert())
        return;
    Bytes original = readFile(dir + "/" + c.fileName);
    ASSERT_TRUE(runWithImageMagick(dir, command)) << command;
    EXPECT_EQ(readFile(dir + "/" + c.fileName), original)
        << "the command changed the picture it was about: " << command;
    CommandRun after = runChecker(dir, {c.written});
    EXPECT_EQ(after.status, 0);
    EXPECT_EQ(after.lines, std::vector<std::string>{std::string(c.written) + ": usable (" + resized +
                                                    ", 24 bits per pixel)"})
        << command;
}

INSTANTIATE_TEST_SUITE_P(Checker, PictureSides, ::testing::ValuesIn(SIDES_CASES),
                         [](const ::testing::TestParamInfo<SidesCase>& p) { return std::string(p.param.name); });

// The name a command writes when the plain one is taken, and when the
// person said which texture the picture is for: beside the picture, in its
// folder, numbered past every name that is taken.
struct NewNameCase {
    const char* name;
    std::vector<std::string> texture;  // the --for option and its value, or nothing
    std::vector<std::string> taken;    // files already there besides the picture
    const char* written;
};

const NewNameCase NEW_NAME_CASES[] = {
    {"PlainName", {}, {}, "pictures/my-floor.bmp"},
    {"PlainNameTaken", {}, {"my-floor.bmp"}, "pictures/my-floor-2.bmp"},
    {"NumberedNamesTaken", {}, {"my-floor.bmp", "my-floor-2.bmp", "my-floor-3.bmp"}, "pictures/my-floor-4.bmp"},
    {"ForGround", {"--for", "ground"}, {}, "pictures/ground.bmp"},
    {"ForBox", {"--for", "box"}, {"my-floor.bmp"}, "pictures/box.bmp"},
    {"ForGroundTaken", {"--for", "ground"}, {"ground.bmp"}, "pictures/ground-2.bmp"},
};

void PrintTo(const NewNameCase& c, std::ostream* os)
{
    *os << c.name;
}

class NewNames : public ::testing::TestWithParam<NewNameCase> {};

TEST_P(NewNames, NeverOverwriteAFile)
{
    const NewNameCase& c = GetParam();
    std::string dir = caseDir(std::string("new-name-") + c.name);
    std::filesystem::create_directory(dir + "/pictures");
    const std::string picture = "pictures/my-floor.png";
    writeFile(dir + "/" + picture, readFile(DATA_DIR + "/pictures/logo.png"));
    for (const std::string& taken : c.taken)
        writeFile(dir + "/pictures/" + taken, usableFile());
    std::vector<std::string> arguments = c.texture;
    arguments.push_back(picture);
    CommandRun run = runChecker(dir, arguments);
    EXPECT_EQ(run.status, EXIT_UNUSABLE);
    ASSERT_EQ(run.lines.size(), 2u);
    ASSERT_EQ(run.lines[1].compare(0, REMEDY_LEAD.size(), REMEDY_LEAD), 0) << run.lines[1];
    std::string command = run.lines[1].substr(REMEDY_LEAD.size());
    expectCommandNamesTheFiles(dir, command, picture, false, c.written);
    if (!haveConvert())
        return;
    std::vector<std::string> before = entries(dir + "/pictures");
    ASSERT_TRUE(runWithImageMagick(dir, command)) << command;
    Bytes original = readFile(DATA_DIR + "/pictures/logo.png");
    EXPECT_EQ(readFile(dir + "/" + picture), original) << "the command changed the picture it was about: " << command;
    for (const std::string& taken : c.taken)
        EXPECT_EQ(readFile(dir + "/pictures/" + taken), usableFile()) << taken << " was written over: " << command;
    EXPECT_EQ(runChecker(dir, {c.written}).status, 0) << command;
    before.push_back(std::filesystem::path(c.written).filename().string());
    std::sort(before.begin(), before.end());
    EXPECT_EQ(entries(dir + "/pictures"), before) << command;
}

INSTANTIATE_TEST_SUITE_P(Checker, NewNames, ::testing::ValuesIn(NEW_NAME_CASES),
                         [](const ::testing::TestParamInfo<NewNameCase>& p) { return std::string(p.param.name); });

// With every numbered name beside a picture taken, the checker prints no
// command rather than one that writes over a file, and says so.
TEST(Checker, PrintsNoCommandWhenEveryNameIsTaken)
{
    std::string dir = caseDir("every-name-taken");
    writeFile(dir + "/my-floor.png", readFile(DATA_DIR + "/pictures/logo.png"));
    writeFile(dir + "/photo.bmp", bmptest::bmpFile(bmptest::header(5, 3, 0), bmptest::picture(5, 3).file));
    writeFile(dir + "/my-floor.bmp", {});
    for (int number = 2; number <= 99; ++number) {
        writeFile(dir + "/my-floor-" + std::to_string(number) + ".bmp", {});
        writeFile(dir + "/photo-" + std::to_string(number) + ".bmp", {});
    }
    CommandRun run = runChecker(dir, {"my-floor.png", "photo.bmp"});
    EXPECT_EQ(run.status, EXIT_UNUSABLE);
    EXPECT_EQ(run.lines,
              (std::vector<std::string>{
                  R"(my-floor.png: not usable: it is not a BMP file (it does not start with "BM"))",
                  "  to make a usable one, convert it with ImageMagick into a new BMP3 file: every name tried beside "
                  "it is taken",
                  "photo.bmp: usable (5 x 3, 24 bits per pixel)",
                  "  warning: its sides are not both powers of two, and older OpenGL drivers take nothing else",
              }));
}

// --for names one of the two textures, and only before the files.
TEST(Checker, RefusesAnUnknownTextureOrNoFile)
{
    std::string dir = caseDir("usage");
    writeFile(dir + "/usable.bmp", usableFile());
    const std::vector<std::string> wrong[] = {
        {"--for", "sky", "usable.bmp"}, {"--for"}, {"--for", "ground"},
        {"--for", "usable.bmp"}, {"--for", "Ground", "usable.bmp"},
    };
    for (const std::vector<std::string>& arguments : wrong) {
        CommandRun run = runChecker(dir, arguments);
        EXPECT_EQ(run.status, EXIT_USAGE) << arguments.size() << " arguments, the last " << arguments.back();
    }
    EXPECT_EQ(runChecker(dir, {"--for", "box", "usable.bmp"}).status, 0);
}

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
