// Given to every file of the web build: the C++ library of the older Emscripten (Debian
// 12's) lacks std::bit_cast and std::jthread, which the program uses; here they are, in
// the part the program uses, where the library has none.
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
