# A build for another processor (cmake/cross-toolchain.cmake): its programs run under
# qemu-user through the script `run` at the top of the build folder, which gives the
# emulator the target's loader and libraries. Tests, test discovery and the build steps
# that run a program of the build (the font generator) go through it too.
if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

set(qemu_aarch64 aarch64)
set(qemu_arm arm)
set(qemu_i686 i386)
set(qemu_s390x s390x)
set(qemu_ppc64le ppc64le)
set(qemu_riscv64 riscv64)
set(APFEL_QEMU qemu-${qemu_${CMAKE_SYSTEM_PROCESSOR}})
find_program(APFEL_QEMU_PATH ${APFEL_QEMU} REQUIRED)
# The emulated riscv64 processor is the one Debian builds for (RV64GC), whatever the
# emulator's own default: Debian 13's qemu-user adds the vector extension (Debian 12's does
# not), where FFmpeg's encoders run vector code some 20 times slower under emulation. The
# programs' own code has no vector target on riscv64 (fractal/CMakeLists.txt).
set(APFEL_QEMU_CPU)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "riscv64")
  set(APFEL_QEMU_CPU "-cpu rv64,v=false")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/cross-run.sh.in ${PROJECT_BINARY_DIR}/run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_BINARY_DIR}/run)

# Installing and packing take the programs as built (make deb ARCH=... builds only them),
# not the whole tree with its tests first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
