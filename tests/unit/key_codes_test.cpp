// Decoded terminal keys as readKey hands them over, and the keyboard buffer: what every
// backend's keyboard shares.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "platform/key_codes.h"
#include "platform/key_ring.h"

namespace apfel {
namespace {

// Reduces a key to text chosen by its length, so a failed comparison prints readable values; for
// an extended key the text carries the second byte only.
std::string describe(const KeyString& key) {
  if (key.length == 0) return "empty";
  // Without the cast to uint8_t, a platform with signed char would print 0x84 as -124 instead of
  // 132.
  if (key.length == 1) return "char " + std::to_string(static_cast<uint8_t>(key.code[0]));
  return "ext " + std::to_string(static_cast<uint8_t>(key.code[1]));
}

TEST(KeyCodes, TerminalKeysToCodes) {
  const struct {
    Key key;
    KeyString expected;
  } cases[] = {
      {{KeyKind::Character, 0x84}, KeyString::character('\x84')},
      {{KeyKind::Character, U'a'}, KeyString::character('a')},
      {{KeyKind::Escape, 0}, KeyString::character(27)},
      {{KeyKind::Enter, 0}, KeyString::character(13)},
      {{KeyKind::Backspace, 0}, KeyString::character(8)},
      {{KeyKind::Break, 0}, KeyString::character(3)},
      {{KeyKind::EraseLine, 0}, KeyString::character(21)},
      {{KeyKind::Suspend, 0}, KeyString::character(26)},
      {{KeyKind::Up, 0}, KeyString::extended(0x48)},
      {{KeyKind::Down, 0}, KeyString::extended(0x50)},
      {{KeyKind::Left, 0}, KeyString::extended(0x4B)},
      {{KeyKind::Right, 0}, KeyString::extended(0x4D)},
      {{KeyKind::Home, 0}, KeyString::extended(0x47)},
      {{KeyKind::End, 0}, KeyString::extended(0x4F)},
      {{KeyKind::Insert, 0}, KeyString::extended(0x52)},
      {{KeyKind::Delete, 0}, KeyString::extended(0x53)},
      {{KeyKind::WordLeft, 0}, KeyString::extended(0x73)},
      {{KeyKind::WordRight, 0}, KeyString::extended(0x74)},
      {{KeyKind::Other, 0}, KeyString{}},
  };
  for (const auto& c : cases) {
    // The rows have no names, so the kind's number tells which one failed.
    EXPECT_EQ(describe(keyFromTerminal(c.key)), describe(c.expected)) << static_cast<int>(c.key.kind);
  }
}

TEST(KeyRing, KeepsOrderAcrossTheWrapAndDropsWhenFull) {
  KeyRing ring;
  EXPECT_TRUE(ring.pop().empty());
  // Fill and drain partly so that the stored keys wrap around the end of the storage.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(ring.push(KeyString::character(static_cast<char>(i))));
  // Draining leaves the ring empty but already used, so the fill that follows must still find room
  // for kCapacity keys.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(ring.pop().is(static_cast<char>(i)));
  // The index travels in a single byte and is compared with the full index below, which works only
  // while kCapacity is at most 256.
  for (std::size_t i = 0; i < KeyRing::kCapacity; ++i) {
    ASSERT_TRUE(ring.push(KeyString::extended(static_cast<uint8_t>(i))));
  }
  EXPECT_FALSE(ring.push(KeyString::character(kEsc)));  // the newest key is the one lost
  EXPECT_EQ(ring.size(), KeyRing::kCapacity);
  for (std::size_t i = 0; i < KeyRing::kCapacity; ++i) {
    // Each pop removes a key, so one result is held for both checks.
    const KeyString key = ring.pop();
    // Asserted first, because code[1] counts only in a two-byte key.
    ASSERT_EQ(key.length, 2);
    EXPECT_EQ(static_cast<uint8_t>(key.code[1]), i);
  }
  EXPECT_TRUE(ring.pop().empty());
  // A key must be waiting here, or the empty pop after clear would prove nothing.
  ring.push(KeyString::character('x'));
  ring.clear();
  EXPECT_TRUE(ring.pop().empty());
}

}  // namespace
}  // namespace apfel
