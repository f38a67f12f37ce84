// The whole image -> personality conversion, stage by stage.
#include "reader/convert.h"

#include "data/image.h"
#include "data/personality.h"

// Runs the conversion as a fixed chain of steps that share one ConvertContext and write into one
// file. The order matters: the header options store the frequency range, set_raster derives the
// raster from it, and the channel steps turn frequencies into codes with that raster.
void convert_begin(ConvertContext& context, const RadioImage& image, PersonalityFile& file) {
  context.image = &image;
  context.file = &file;
  context.raster_step = 0.0;
  context.raster_base = 0.0;
  context.raster_codes_per_mhz = 0.0;
  context.channels = 0;
}

namespace {

void announce(ConvertStatusHook status, void* user, const char* text) {
  if (status != nullptr) status(text, user);
}

}  // namespace

void convert_image(const RadioImage& image, const char* revision_text, PersonalityFile& file,
                   ConvertContext& context, ConvertStatusHook status, void* user) {
  // Comes first because later steps set some flags only when they apply and rely on zero
  // elsewhere.
  personality_clear(file);
  convert_begin(context, image, file);

  announce(status, user, "Converting options");
  convert_header_options(context, revision_text);

  announce(status, user, "Converting modes");
  set_raster(context);

  announce(status, user, "Converting channels");
  convert_general_options(context);
  convert_modes(context);
  convert_mode_options(context);
  convert_tones(context);
  convert_tq_options(context);

  announce(status, user, "Recovering named data");
  convert_named_data(context);
}
