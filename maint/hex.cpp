// Byte values as two hexadecimal digits and back, for the service screens.
#include "maint/maint.h"

namespace {
char hex_text[3];

unsigned digit_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return 300;
}

char digit_char(unsigned v) { return static_cast<char>(v < 10 ? '0' + v : 'A' + (v - 10)); }
}  // namespace

const char* hex_byte_text(unsigned value) {
  value &= 0xFF;
  hex_text[0] = digit_char(value / 16);
  hex_text[1] = digit_char(value % 16);
  hex_text[2] = '\0';
  return hex_text;
}

unsigned hex_text_value(const char* text) {
  // The second character is not looked at past a NUL: an empty or one-digit
  // text counts 300 for each missing digit.
  unsigned first = digit_value(text[0]);
  unsigned second = text[0] == '\0' ? 300 : digit_value(text[1]);
  return 16 * first + second;
}
