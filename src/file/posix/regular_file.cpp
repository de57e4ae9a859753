// Opening a file on POSIX systems (the desktop program on Linux, and the web
// page through Emscripten's file system), where a name can hold a named pipe
// or a device that an ordinary open would wait on.
#include "file/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Why a name could not be opened, told from what stands there; errno stays
// as the failed open left it.
FileOpening unopenable(const char* fileName)
{
    int openError = errno;
    struct stat status{};
    bool standsThere = stat(fileName, &status) == 0;
    errno = openError;
    return standsThere && (status.st_mode & S_IFMT) != S_IFREG ? FILE_NOT_REGULAR_FILE : FILE_CANNOT_OPEN;
}

// A stream on `fd` whose reads wait for the disk as they would have without
// O_NONBLOCK; null when that cannot be had.
FILE* blockingStream(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1)
        return nullptr;
    return fdopen(fd, "rb");
}

}  // namespace

// Without O_NONBLOCK a named pipe would hold the open until a writer came;
// with it, the open returns at once and the pipe is refused like any other
// non-file. A terminal opened here must not become the controlling one.
OpenedFile openRegularFile(const char* fileName)
{
    OpenedFile opened{FILE_OPENED, nullptr, 0};
    int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        opened.opening = unopenable(fileName);
        return opened;
    }
    struct stat status{};
    bool measured = fstat(fd, &status) == 0;
    bool regular = measured && (status.st_mode & S_IFMT) == S_IFREG;
    if (regular)
        opened.stream = blockingStream(fd);
    if (opened.stream == nullptr) {
        opened.opening = measured && !regular ? FILE_NOT_REGULAR_FILE : FILE_CANNOT_OPEN;
        close(fd);
        return opened;
    }
    opened.length = static_cast<int64_t>(status.st_size);
    return opened;
}

bool nameTaken(const char* path)
{
    struct stat status{};
    return lstat(path, &status) == 0;
}
