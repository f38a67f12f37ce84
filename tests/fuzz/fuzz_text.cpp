// Any bytes given to the text import are read without a fault; a text that
// imports exports to a text that imports to the same bytes; and any bytes
// taken as a personality file export to a text that gives them back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/personality.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PersonalityFile pf, back;
  TextResult result;
  if (text_import(reinterpret_cast<const char*>(data), size, pf, result)) {
    std::string text;
    text_export(pf, text);
    TextResult again;
    if (!text_import(text.data(), text.size(), back, again)) std::abort();
    if (std::memcmp(personality_bytes(pf), personality_bytes(back), PERS_SIZE) != 0) std::abort();
  } else if (result.errors == 0 || result.messages.empty()) {
    std::abort();  // a refusal always says why
  }

  personality_clear(pf);
  std::memcpy(personality_bytes(pf), data, size < size_t(PERS_SIZE) ? size : size_t(PERS_SIZE));
  std::string text;
  text_export(pf, text);
  if (!text_import(text.data(), text.size(), back, result)) std::abort();
  if (std::memcmp(personality_bytes(pf), personality_bytes(back), PERS_SIZE) != 0) std::abort();
  return 0;
}
