// Any 6144 bytes a radio can hold convert into a personality file, and the
// file the conversion makes prints as a report.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "data/image.h"
#include "data/personality.h"
#include "reader/convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RadioImage image;
  static PersonalityFile file;
  std::memset(&image, 0, sizeof image);
  std::memcpy(&image, data, size < sizeof image ? size : sizeof image);
  // A revision text of whatever follows the image, bounded.
  char revision[7] = {};
  if (size > sizeof image) {
    size_t n = size - sizeof image;
    std::memcpy(revision, data + sizeof image, n < 6 ? n : 6);
  }
  ConvertContext context;
  convert_image(image, revision, file, context);
  return 0;
}
