# Cross-compiles for 64-bit ARM Linux with Debian's aarch64 cross compiler.
# Without FOGSEEK_ARM64_ROOT only the display-free parts build
# (FOGSEEK_GRAPHICS=OFF), and they run under qemu-aarch64-static with the
# cross toolchain's own C and C++ libraries. With FOGSEEK_ARM64_ROOT naming
# the arm64 root that scripts/arm64-sysroot unpacks, the program itself builds
# against the GLUT, GLU, GL and X11 libraries and headers found there, and
# runs there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(FOGSEEK_TARGET_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${FOGSEEK_TARGET_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${FOGSEEK_TARGET_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${FOGSEEK_TARGET_TRIPLET})

# scripts/cross-aarch64 passes the prefix of its GoogleTest build as
# -DCMAKE_FIND_ROOT_PATH; the toolchain's own tree is added to it.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${FOGSEEK_TARGET_TRIPLET})
set(FOGSEEK_RUN_ROOT /usr/${FOGSEEK_TARGET_TRIPLET})
if(FOGSEEK_ARM64_ROOT)
  list(APPEND CMAKE_FIND_ROOT_PATH ${FOGSEEK_ARM64_ROOT})
  set(FOGSEEK_RUN_ROOT ${FOGSEEK_ARM64_ROOT})
  # No run path at all, so that installing has none to blank: one into the
  # root would leave the root's folder in the program as blanked bytes it
  # cannot shrink, and in the build ID, which hashes it. The programs run in
  # the root (qemu's -L, or an arm64 machine), where the loader finds the
  # libraries by itself; nothing installs a run path either.
  set(CMAKE_SKIP_BUILD_RPATH ON)
  # The two initial flags below are set, not appended, as CMake reads this
  # file more than once; they follow LDFLAGS and CXXFLAGS from the
  # environment (where scripts/release passes Debian's), and
  # -DCMAKE_EXE_LINKER_FLAGS or -DCMAKE_CXX_FLAGS would replace them.
  # The linker finds the libraries that the linked ones name in the root,
  # not in the cross toolchain's tree.
  set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,-rpath-link,${FOGSEEK_ARM64_ROOT}/usr/lib/${FOGSEEK_TARGET_TRIPLET} -Wl,-rpath-link,${FOGSEEK_ARM64_ROOT}/lib/${FOGSEEK_TARGET_TRIPLET}")
  # The debug information, which the build ID hashes, names the root's
  # headers by a path that is the same wherever the root lies. Coming after
  # the project's own map, this one wins for a root inside the project.
  set(CMAKE_CXX_FLAGS_INIT "-ffile-prefix-map=${FOGSEEK_ARM64_ROOT}=/arm64-root")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L ${FOGSEEK_RUN_ROOT})
