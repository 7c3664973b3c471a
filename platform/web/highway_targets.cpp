// Highway's run-time part, which the web build has no library of: the build compiles the
// lane block for one target only, the instruction set it is compiled for (WebAssembly's
// 128-bit SIMD lanes, or Highway's portable lanes where no binary64 lanes could be had for
// its WebAssembly target), which every browser that runs the program has.
#include <hwy/highway.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace hwy {

int64_t SupportedTargets() { return HWY_STATIC_TARGET | HWY_TARGETS; }

HWY_NORETURN void HWY_FORMAT(3, 4) Abort(const char* file, int line, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::fprintf(stderr, "Highway: %s:%d: ", file, line);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
  va_end(arguments);
  std::abort();
}

}  // namespace hwy
