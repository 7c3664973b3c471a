// Given to every file of the web build: the C++ library of the older Emscripten (Debian
// 12's) lacks std::bit_cast, std::jthread and std::from_chars of a double, which the
// program uses; here they are, in the part the program uses, where the library has none.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if !defined(__cpp_lib_jthread)
#include <thread>
#include <utility>
namespace std {
// A thread joined when it is destroyed or replaced (no stop token).
class jthread {
 public:
  jthread() noexcept = default;
  template <class Function, class... Arguments>
  explicit jthread(Function&& function, Arguments&&... arguments)
      : thread_(std::forward<Function>(function), std::forward<Arguments>(arguments)...) {}
  jthread(jthread&&) noexcept = default;
  jthread& operator=(jthread&& other) noexcept {
    if (thread_.joinable()) thread_.join();
    thread_ = std::move(other.thread_);
    return *this;
  }
  ~jthread() {
    if (thread_.joinable()) thread_.join();
  }
  bool joinable() const noexcept { return thread_.joinable(); }
  void join() { thread_.join(); }

 private:
  std::thread thread_;
};
}  // namespace std
#endif

#if !defined(__cpp_lib_to_chars)
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>
namespace std {
// The hexadecimal form only ("1.d66664p-1", no "0x", no sign): the longest such prefix of
// the text, read by the C library's strtod, which rounds it correctly.
inline from_chars_result from_chars(const char* first, const char* last, double& value, chars_format format) {
  if (format != chars_format::hex) return {first, errc::invalid_argument};
  const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
  const char* end = first;
  bool digits = false;
  for (; end != last && isHex(*end); ++end) digits = true;
  if (end != last && *end == '.') {
    for (++end; end != last && isHex(*end); ++end) digits = true;
  }
  if (!digits) return {first, errc::invalid_argument};
  if (end != last && (*end == 'p' || *end == 'P')) {
    const char* exponent = end + 1;
    if (exponent != last && (*exponent == '+' || *exponent == '-')) ++exponent;
    const char* exponentEnd = exponent;
    while (exponentEnd != last && *exponentEnd >= '0' && *exponentEnd <= '9') ++exponentEnd;
    if (exponentEnd != exponent) end = exponentEnd;
  }
  const string text = "0x" + string(first, end);
  errno = 0;
  const double read = strtod(text.c_str(), nullptr);
  if (errno == ERANGE) return {end, errc::result_out_of_range};
  value = read;
  return {end, errc{}};
}
}  // namespace std
#endif
