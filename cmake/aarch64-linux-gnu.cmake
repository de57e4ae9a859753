# Cross-compiles for 64-bit ARM Linux with Debian's aarch64 cross compiler.
# Only the display-free parts build this way (FOGSEEK_GRAPHICS=OFF); the
# tests run under qemu-aarch64-static with the cross toolchain's own C and
# C++ libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(FOGSEEK_TARGET_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${FOGSEEK_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${FOGSEEK_TARGET_TRIPLET}-g++)

# scripts/cross-aarch64 passes the prefix of its GoogleTest build as
# -DCMAKE_FIND_ROOT_PATH; the toolchain's own tree is added to it.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${FOGSEEK_TARGET_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L /usr/${FOGSEEK_TARGET_TRIPLET})
