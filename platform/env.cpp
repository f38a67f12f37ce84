// Environment lookup.
#include "platform/env.h"

#include <cstdlib>

// Tests the first character, so an empty value counts as unset.
const char* env_lookup(const char* name) {
  const char* value = getenv(name);
  if (value == nullptr || value[0] == '\0') return nullptr;
  return value;
}
