// Code page 437 as the curses backend shows it.
#include <gtest/gtest.h>

#include <set>

#include "platform/term_backend.h"

namespace {

TEST(Cp437, GlyphsAndNoDuplicates) {
  const struct {
    int code;
    uint16_t unicode;
  } cases[] = {
      {0x01, 0x263A}, {0x0D, 0x266A}, {0x1B, 0x2190}, {0x41, 0x0041}, {0x7F, 0x2302},
      {0x80, 0x00C7}, {0x9B, 0x00A2}, {0xB0, 0x2591}, {0xB3, 0x2502}, {0xBA, 0x2551},
      {0xC4, 0x2500}, {0xC9, 0x2554}, {0xD9, 0x2518}, {0xDA, 0x250C}, {0xDB, 0x2588},
      {0xE1, 0x00DF}, {0xE3, 0x03C0}, {0xF8, 0x00B0}, {0xFE, 0x25A0}, {0x00, 0x0020},
      {0xFF, 0x0020},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437_unicode[c.code], c.unicode) << std::hex << c.code;
  // Every code but the blanks 00h, 20h and FFh has a glyph of its own.
  std::set<uint16_t> seen;
  for (int code = 0; code < 256; code++) {
    if (code == 0x00 || code == 0xFF) continue;
    EXPECT_TRUE(seen.insert(cp437_unicode[code]).second) << code;
  }
}

}  // namespace
