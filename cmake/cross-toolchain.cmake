# Toolchain for a build for another processor with Debian's cross compilers:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/cross-toolchain.cmake -DAPFEL_CROSS_ARCH=arm64 \
#         -DAPFEL_SYSROOT=<folder that scripts/setup.sh --cross arm64 filled>
# APFEL_CROSS_ARCH is Debian's name of the architecture (arm64, armhf, i386, s390x, ppc64el,
# riscv64; riscv64 from Debian 13 on). The compilers bring the C library and the C++ runtime;
# every other library, its headers and its CMake and pkg-config files come from
# APFEL_SYSROOT, where the emulator also finds the loader (see cmake/Cross.cmake). Compiler
# and libraries are of one release.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES APFEL_CROSS_ARCH APFEL_SYSROOT)

# APFEL_CROSS_TRIPLET names the cross compiler, APFEL_CROSS_MULTIARCH Debian's folder of
# the target's libraries and architecture-dependent headers; they differ on i386.
if(APFEL_CROSS_ARCH STREQUAL "arm64")
  set(CMAKE_SYSTEM_PROCESSOR aarch64)
  set(APFEL_CROSS_TRIPLET aarch64-linux-gnu)
elseif(APFEL_CROSS_ARCH STREQUAL "armhf")
  set(CMAKE_SYSTEM_PROCESSOR arm)
  set(APFEL_CROSS_TRIPLET arm-linux-gnueabihf)
elseif(APFEL_CROSS_ARCH STREQUAL "i386")
  set(CMAKE_SYSTEM_PROCESSOR i686)
  set(APFEL_CROSS_TRIPLET i686-linux-gnu)
  set(APFEL_CROSS_MULTIARCH i386-linux-gnu)
elseif(APFEL_CROSS_ARCH STREQUAL "s390x")
  set(CMAKE_SYSTEM_PROCESSOR s390x)
  set(APFEL_CROSS_TRIPLET s390x-linux-gnu)
elseif(APFEL_CROSS_ARCH STREQUAL "ppc64el")
  set(CMAKE_SYSTEM_PROCESSOR ppc64le)
  set(APFEL_CROSS_TRIPLET powerpc64le-linux-gnu)
elseif(APFEL_CROSS_ARCH STREQUAL "riscv64")
  set(CMAKE_SYSTEM_PROCESSOR riscv64)
  set(APFEL_CROSS_TRIPLET riscv64-linux-gnu)
else()
  message(FATAL_ERROR "APFEL_CROSS_ARCH: arm64, armhf, i386, s390x, ppc64el or riscv64, not '${APFEL_CROSS_ARCH}'")
endif()
if(NOT DEFINED APFEL_CROSS_MULTIARCH)
  set(APFEL_CROSS_MULTIARCH ${APFEL_CROSS_TRIPLET})
endif()
if(NOT IS_DIRECTORY "${APFEL_SYSROOT}/usr/lib/${APFEL_CROSS_MULTIARCH}")
  message(FATAL_ERROR "APFEL_SYSROOT: no ${APFEL_CROSS_ARCH} libraries in '${APFEL_SYSROOT}' "
                      "(scripts/setup.sh --cross ${APFEL_CROSS_ARCH} <folder> puts them there)")
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${APFEL_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${APFEL_CROSS_TRIPLET}-g++)

# Libraries, headers and packages of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH ${APFEL_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_LIBRARY_ARCHITECTURE ${APFEL_CROSS_MULTIARCH})

set(ENV{PKG_CONFIG_LIBDIR} "${APFEL_SYSROOT}/usr/lib/${APFEL_CROSS_MULTIARCH}/pkgconfig:${APFEL_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} ${APFEL_SYSROOT})

# The libraries that the target's libraries need in turn are looked up in the same folder
# (and in the private folder of the sound server's library, which SDL2 links).
set(libdir ${APFEL_SYSROOT}/usr/lib/${APFEL_CROSS_MULTIARCH})
set(rpath_link "-Wl,-rpath-link,${libdir}:${libdir}/pulseaudio:${APFEL_SYSROOT}/lib/${APFEL_CROSS_MULTIARCH}")
set(CMAKE_EXE_LINKER_FLAGS_INIT ${rpath_link})
set(CMAKE_SHARED_LINKER_FLAGS_INIT ${rpath_link})

# Headers that differ between architectures (SDL2's configuration) lie in the multiarch
# folder, which the cross compilers do not search by themselves.
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${APFEL_SYSROOT}/usr/include/${APFEL_CROSS_MULTIARCH})
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${APFEL_SYSROOT}/usr/include/${APFEL_CROSS_MULTIARCH})
