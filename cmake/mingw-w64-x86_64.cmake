# Cross-compiles for 64-bit Windows with Debian's mingw-w64 toolchain.
# Headers and libraries come only from the mingw-w64 tree and from the
# Windows builds of GLUT and GoogleTest that scripts/windows makes; never from
# the build machine's own /usr, which holds Linux ones.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FOGSEEK_TARGET_TRIPLET x86_64-w64-mingw32)
# The posix flavour: the win32 one has no std::mutex, which GoogleTest needs.
set(CMAKE_C_COMPILER ${FOGSEEK_TARGET_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FOGSEEK_TARGET_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${FOGSEEK_TARGET_TRIPLET}-windres)

# scripts/windows passes the prefixes of the libraries it builds as
# -DCMAKE_FIND_ROOT_PATH; the toolchain's own tree is added to them.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${FOGSEEK_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
