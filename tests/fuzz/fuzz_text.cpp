// Any bytes given to the text import are read without a fault, and a
// refusal always says why; a text that imports exports to a text that
// imports to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/personality.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PersonalityFile pf, back;
  TextResult result;
  if (!text_import(reinterpret_cast<const char*>(data), size, pf, result)) {
    if (result.errors == 0 || result.messages.empty()) std::abort();
    return 0;
  }
  std::string text;
  text_export(pf, text);
  TextResult again;
  if (!text_import(text.data(), text.size(), back, again)) std::abort();
  if (std::memcmp(personality_bytes(pf), personality_bytes(back), PERS_SIZE) != 0) std::abort();
  return 0;
}
