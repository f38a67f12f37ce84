// The whole build and the checks made before it.
#include "data/check.h"
#include "data/encoding.h"
#include "data/image.h"
#include "data/personality.h"
#include "writer/build.h"

void build_context_init(BuildContext& ctx) {
  ctx.reference_index = 0;
  ctx.channel_name_counter = 1;
  ctx.message[0] = 0;
}

int build_check_personality(const PersonalityFile& file, BuildContext& ctx) {
  return personality_check(file, ctx.message, sizeof ctx.message);
}

int build_image(PersonalityFile& file, RadioImage& image, int pst_set, BuildContext& ctx) {
  build_context_init(ctx);
  int mode_channels[PERS_MODES];
  if (!personality_check(file, ctx.message, sizeof ctx.message, mode_channels)) return 0;
  build_option_data(file, image, pst_set);
  build_channel_data(file, image, ctx);
  build_name_data(file, image, mode_channels);
  return 1;
}

const char BUILD_TEXT_NO_TRACKING[] = "The radio must have Tracking Data";
const char BUILD_TEXT_OTHER_TYPE[] = "Incorrect Radio Type - Press 'Y' to Overwrite";
const char BUILD_TEXT_OTHER_RANGE[] = "Incorrect Frequency Range - Press 'Y' to Overwrite";

int build_has_tracking_data(const RadioImage& image) { return image_has_tracking(image); }

int build_radio_check(const RadioImage& image, const PersonalityFile& file) {
  if (!build_has_tracking_data(image)) return BUILD_RADIO_NO_TRACKING;
  if (image_radio_type(image.bytes[IMAGE_TYPE_RANGE]) != int(personality_byte(file, PF_RADIO_TYPE)))
    return BUILD_RADIO_OTHER_TYPE;
  if (unsigned(image.bytes[IMAGE_TYPE_RANGE] & 0x0F) != personality_byte(file, PF_RANGE))
    return BUILD_RADIO_OTHER_RANGE;
  return BUILD_RADIO_MATCHES;
}
