# SPDX-License-Identifier: GPL-3.0-or-later
# Cross build for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu) and the target's libraries from Debian multiarch
# (for example libfftw3-dev:arm64). The tests run under qemu-user:
#   cmake -S . -B build-arm64 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
#     -DORVANE_BUILD_GUI=OFF -DORVANE_BUILD_BENCH=OFF
#   ctest --test-dir build-arm64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Programs of the build machine, libraries, headers and packages of the
# target only: the target's are under /usr/lib/aarch64-linux-gnu (multiarch)
# and /usr/aarch64-linux-gnu (the cross toolchain's own).
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config of the target's libraries.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# Test programs (and GoogleTest's discovery of their cases) run under qemu,
# with the target's loader and C library from multiarch (libc6:arm64, in
# /lib/aarch64-linux-gnu beside the other :arm64 libraries). Not with
# -L /usr/aarch64-linux-gnu: that loader is the cross toolchain's, of another
# build of the C library than the libc.so.6 it then finds in multiarch, and
# creating a thread hangs in that mixture.
find_program(ORVANE_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64)
if(ORVANE_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVANE_QEMU_AARCH64})
endif()
