// Opening a file on Windows, which keeps no pipes or devices among the files
// that an open could wait on and refuses to open a directory, so the C
// library's open is enough.
#include "file/regular_file.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

// Why a name could not be opened, told from what stands there; errno stays
// as the failed open left it.
FileOpening unopenable(const char* fileName)
{
    int openError = errno;
    struct _stat64 status;
    bool standsThere = _stat64(fileName, &status) == 0;
    errno = openError;
    return standsThere && (status.st_mode & _S_IFMT) != _S_IFREG ? FILE_NOT_REGULAR_FILE : FILE_CANNOT_OPEN;
}

}  // namespace

// What was opened is judged on the open handle, with a 64-bit length.
OpenedFile openRegularFile(const char* fileName)
{
    OpenedFile opened{FILE_OPENED, fopen(fileName, "rb"), 0};
    if (opened.stream == nullptr) {
        opened.opening = unopenable(fileName);
        return opened;
    }
    struct _stat64 status;
    if (_fstat64(_fileno(opened.stream), &status) != 0)
        opened.opening = FILE_CANNOT_OPEN;
    else if ((status.st_mode & _S_IFMT) != _S_IFREG)
        opened.opening = FILE_NOT_REGULAR_FILE;
    if (opened.opening != FILE_OPENED) {
        fclose(opened.stream);
        opened.stream = nullptr;
        return opened;
    }
    opened.length = static_cast<int64_t>(status.st_size);
    return opened;
}

bool nameTaken(const char* path)
{
    struct _stat64 status;
    return _stat64(path, &status) == 0;
}
