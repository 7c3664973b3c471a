// The keyboard buffer a backend fills from its window's key events and readKey drains.
#pragma once

#include <array>
#include <cstddef>

#include "platform/services.h"

namespace apfel {

// Keys in the order they were pressed, a fixed number of places; a key pressed while it
// is full is dropped.
class KeyRing {
 public:
  static constexpr std::size_t kCapacity = 32;

  bool push(KeyString key) {
    if (count_ == kCapacity) return false;
    keys_[(first_ + count_) % kCapacity] = key;
    ++count_;
    return true;
  }
  KeyString pop() {
    if (count_ == 0) return {};
    const KeyString key = keys_[first_];
    first_ = (first_ + 1) % kCapacity;
    --count_;
    return key;
  }
  void clear() { first_ = count_ = 0; }
  std::size_t size() const { return count_; }

 private:
  std::array<KeyString, kCapacity> keys_{};
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

}  // namespace apfel
