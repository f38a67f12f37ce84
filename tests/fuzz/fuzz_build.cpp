// Any 14060 bytes of a personality file either are refused by the builder's
// checks or build into a radio image, around any type byte and tracking data.
#include <cstdint>
#include <cstring>

#include "data/image.h"
#include "data/personality.h"
#include "writer/build.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RadioImage image;
  static PersonalityFile file;
  std::memset(&file, 0, sizeof file);
  std::memcpy(&file, data, size < sizeof file ? size : sizeof file);
  std::memset(&image, 0, sizeof image);
  // What the radio gave: its type byte and 32 bytes of tracking data.
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&image);
  if (size > sizeof file) bytes[0] = data[sizeof file];
  for (size_t i = 0; i < 32 && sizeof file + 1 + i < size; ++i)
    bytes[6111 + i] = data[sizeof file + 1 + i];
  BuildContext context;
  build_image(file, image, size % 2, context);
  return 0;
}
