// Any bytes taken as the start of a personality file (the rest zero) export
// to a text that imports back to the same 14060 bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/personality.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PersonalityFile pf, back;
  personality_clear(pf);
  // The input lands on the options area as often as on the channels.
  const size_t at = size > 0 && (data[0] & 1) ? size_t(PERS_OPTIONS) : 0;
  const size_t room = size_t(PERS_SIZE) - at;
  std::memcpy(personality_bytes(pf) + at, data, size < room ? size : room);
  std::string text;
  text_export(pf, text);
  TextResult result;
  if (!text_import(text.data(), text.size(), back, result)) std::abort();
  if (std::memcmp(personality_bytes(pf), personality_bytes(back), PERS_SIZE) != 0) std::abort();
  return 0;
}
