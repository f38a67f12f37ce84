// Any radio memory decodes into the channel work table or is called
// corrupted, and every record offset it gives lies inside the channel area.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/image.h"
#include "maint/recon_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static RadioImage image;
  static ReconTable table;
  std::memset(&image, 0, sizeof image);
  std::memcpy(&image, data, size < sizeof image ? size : sizeof image);
  reconfigure_decode(image, table);
  for (int mode = 0; mode < RECON_MODES; ++mode)
    for (int channel = 0; channel < RECON_CHANNELS; ++channel) {
      int offset = reconfigure_record_offset(image, mode, channel);
      if (offset != -1 &&
          (offset < IMAGE_CHANNEL_AREA || offset + IMAGE_RECORD_SIZE > IMAGE_CHANNEL_AREA_END))
        std::abort();
    }
  return 0;
}
