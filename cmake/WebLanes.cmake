# The lane block's target and arithmetic for a build with Emscripten (the page's, and the
# kernel tests' that run under Node.js): included once, it chooses; apfel_web_lanes(TARGET)
# gives a target Highway's headers, the lane target chosen and the arithmetic flags. Every
# file that includes Highway must get them.
get_filename_component(apfel_source_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# Highway's headers of this machine, without the rest of its include folder (whose headers
# are for this machine's C library, not Emscripten's).
find_path(APFEL_HWY_HEADERS hwy/highway.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(apfel_hwy_include ${CMAKE_BINARY_DIR}/hwy-include)
file(MAKE_DIRECTORY ${apfel_hwy_include})
file(CREATE_LINK ${APFEL_HWY_HEADERS}/hwy ${apfel_hwy_include}/hwy SYMBOLIC)

# Every rounding point is part of the picture: no contraction, no reassociation. WebAssembly's
# arithmetic is IEEE binary64 and binary32, rounded to nearest, subnormals kept; its
# 128-bit SIMD lanes are taken for the lane block.
set(apfel_arithmetic_flags -ffp-contract=off -fno-fast-math -msimd128)

# The lane block's one target: Highway's WebAssembly target where it has binary64 lanes
# (Highway 1.2); else that target with the project's binary64 lanes put after Highway's
# own (platform/web/wasm_binary64-inl.h, for Highway 1.0); else Highway's portable 128-bit
# lanes, which the compiler still puts into WebAssembly's vectors.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS "-msimd128")
set(CMAKE_REQUIRED_INCLUDES ${apfel_hwy_include})
set(CMAKE_REQUIRED_DEFINITIONS -DHWY_COMPILE_ONLY_STATIC)
check_cxx_source_compiles("
#include <hwy/highway.h>
#if HWY_TARGET != HWY_WASM || !HWY_HAVE_FLOAT64
#error no binary64 lanes in the WebAssembly target
#endif
int main() { return 0; }" APFEL_HWY_WASM_DOUBLES)
set(apfel_hwy_include_dirs ${apfel_hwy_include})
if(APFEL_HWY_WASM_DOUBLES)
  set(apfel_lane_target HWY_COMPILE_ONLY_STATIC)
else()
  set(apfel_binary64_lanes ${apfel_source_root}/platform/web/highway_binary64)
  set(CMAKE_REQUIRED_INCLUDES ${apfel_binary64_lanes} ${apfel_hwy_include} ${apfel_source_root})
  check_cxx_source_compiles("
#include <hwy/highway.h>
#if HWY_TARGET != HWY_WASM || !defined(APFEL_WASM_BINARY64_LANES)
#error the project's binary64 lanes are not in the WebAssembly target
#endif
namespace hn = hwy::HWY_NAMESPACE;
int main() {
  const hn::Full128<double> d;
  const auto sum = hn::MulAdd(hn::Set(d, 1.0), hn::Set(d, 2.0), hn::Set(d, 3.0));
  return hn::AllFalse(d, hn::Lt(sum, hn::Set(d, 4.0))) ? 0 : 1;
}" APFEL_PROJECT_WASM_DOUBLES)
  if(APFEL_PROJECT_WASM_DOUBLES)
    set(apfel_lane_target HWY_COMPILE_ONLY_STATIC)
    set(apfel_hwy_include_dirs ${apfel_binary64_lanes} ${apfel_hwy_include})
  else()
    set(apfel_lane_target HWY_COMPILE_ONLY_EMU128)
  endif()
endif()
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_INCLUDES)
unset(CMAKE_REQUIRED_DEFINITIONS)
message(STATUS "Lane block target: ${apfel_lane_target}, Highway from ${apfel_hwy_include_dirs}")

function(apfel_web_lanes target)
  target_include_directories(${target} SYSTEM PRIVATE ${apfel_hwy_include_dirs})
  target_compile_definitions(${target} PRIVATE ${apfel_lane_target})
  target_compile_options(${target} PRIVATE ${apfel_arithmetic_flags})
endfunction()
