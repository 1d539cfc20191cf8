# 64-bit ARM, cross-compiled with Debian's cross toolchain (crossbuild-essential-arm64)
# against Debian's arm64 libraries (multiarch: dpkg --add-architecture arm64 and the
# -dev:arm64 packages, which scripts/setup installs). ctest runs the programs under
# qemu-user with the arm64 loader and libraries.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /usr/lib/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# By its full path: the tests start the game and the server under it too. The programs
# load the multiarch arm64 C library (/lib/ld-linux-aarch64.so.1 and what the host's
# ld.so.cache names), never the cross toolchain's copy in /usr/aarch64-linux-gnu: with
# -L there, its loader meets the multiarch libc.so.6 of another build of glibc and the
# first thread a program starts hangs.
find_program(VARNHOLT_QEMU_AARCH64 qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VARNHOLT_QEMU_AARCH64})

# pkg-config reads the arm64 libraries' files only. libpq-dev cannot be installed for
# arm64 beside the amd64 one (it is not multi-arch in Debian 12), so libpq's file is
# ours: the shared headers of the amd64 package and the arm64 libpq5's library.
set(ENV{PKG_CONFIG_LIBDIR}
  "${CMAKE_CURRENT_LIST_DIR}/arm64-pkgconfig:/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
