// screen/keys.h after <curses.h>: the key codes and the bell have names of
// their own, so a file that needs both headers compiles, and each name keeps
// the meaning its own header gives it.
#include <gtest/gtest.h>

#include <type_traits>

#include <curses.h>

#include "screen/keys.h"

namespace {

// The bell of each: curses' beep stays a function of curses.
static_assert(std::is_same_v<decltype(&beep), int (*)(void)>);
static_assert(std::is_same_v<decltype(&key_beep), void (*)(void)>);

TEST(KeysBesideCurses, EachHeaderKeepsItsOwnCodes) {
  const struct {
    const char* name;
    int curses;  // the curses code of the key
    int ours;    // the code of the key table
    int curses_value;
    int our_value;
  } keys[] = {
      {"Enter", KEY_ENTER, KC_ENTER, 0527, key_code(0x1E)},
      {"Up", KEY_UP, KC_UP, 0403, key_code(0xA5)},
      {"Down", KEY_DOWN, KC_DOWN, 0402, key_code(0xA7)},
      {"Home", KEY_HOME, KC_HOME, 0406, key_code(0xAE)},
      {"End", KEY_END, KC_END, 0550, key_code(0xAF)},
      {"F1", KEY_F(1), KC_F1, 0411, key_code(0xBA)},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.curses, k.curses_value);
    EXPECT_EQ(k.ours, k.our_value);
  }
}

}  // namespace
