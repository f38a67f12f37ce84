// The whole build and the checks made before it.
#include <memory>

#include "data/check.h"
#include "data/encoding.h"
#include "data/image.h"
#include "data/personality.h"
#include "writer/build.h"

// build_image calls this at its start, so repeated builds with one context begin from the same
// index and counter.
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
  // The check comes before any write, so a refused personality leaves the image untouched. It also
  // fills mode_channels, which build_name_data needs.
  if (!personality_check(file, ctx.message, sizeof ctx.message, mode_channels)) return 0;
  build_option_data(file, image, pst_set);
  build_channel_data(file, image, ctx);
  build_name_data(file, image, mode_channels);
  return 1;
}

namespace {

bool in_tracking(int i) { return i >= IMAGE_TRACKING && i < IMAGE_TRACKING + IMAGE_TRACKING_SIZE; }

// The bytes of the header, the options and the name block.
bool in_block(int i) {
  // Both ends count: the checksum byte belongs to its block.
  for (const ImageArea& a : {IMAGE_AREA_HEADER, IMAGE_AREA_OPTIONS, IMAGE_AREA_NAMES})
    if (i >= a.first && i <= a.checksum) return true;
  return false;
}

}  // namespace

// Finds which bits of the result come from the read by building over bases that differ only in
// those bits. `carried` gets a mask per image byte. `image` and `carried` are written only after
// all three builds succeed.
int build_over_read(PersonalityFile& file, const RadioImage& read, int pst_set, RadioImage& image,
                    uint8_t* carried, BuildContext& ctx) {
  // Over the read, the blocks zeroed; then the bytes taken from the read
  // flipped, the tracking data apart from the rest.
  auto bases = std::make_unique<RadioImage[]>(3);
  for (int i = 0; i < IMAGE_SIZE; i++) {
    const bool from_read = i == IMAGE_TYPE_RANGE || in_tracking(i) || !in_block(i);
    const uint8_t b = from_read ? read.bytes[i] : 0;
    bases[0].bytes[i] = bases[1].bytes[i] = bases[2].bytes[i] = b;
    // Flipping the two groups in separate bases tests each while the other keeps the read's
    // values. The choice of base must match the one in the comparing loop below.
    if (from_read) bases[in_tracking(i) ? 2 : 1].bytes[i] ^= 0xFF;
  }
  auto built = std::make_unique<RadioImage[]>(3);
  const auto original = std::make_unique<PersonalityFile>(file);
  for (int k = 2; k >= 0; k--) {  // the file itself last, as build_image leaves it
    // build_image takes a file it may change, so each trial build starts from a fresh copy.
    PersonalityFile copy = *original;
    built[k] = bases[k];
    if (!build_image(k == 0 ? file : copy, built[k], pst_set, ctx)) return 0;
  }
  for (int i = 0; i < IMAGE_SIZE; i++) {
    const int k = in_tracking(i) ? 2 : 1;
    const unsigned flipped = bases[0].bytes[i] ^ bases[k].bytes[i];
    // A bit is carried when it equals its base in both builds; one build could match by chance. If
    // the base is 5A, its flip A5 and the build sets the low digit to 3, the results 53 and A3
    // leave the mask F0.
    const unsigned follows = ~(built[0].bytes[i] ^ bases[0].bytes[i]) &
                             ~(built[k].bytes[i] ^ bases[k].bytes[i]);
    carried[i] = uint8_t(flipped & follows);
  }
  image = built[0];
  return 1;
}

const char BUILD_TEXT_NO_TRACKING[] = "The radio must have Tracking Data";
const char BUILD_TEXT_OTHER_TYPE[] = "Incorrect Radio Type - Press 'Y' to Overwrite";
const char BUILD_TEXT_OTHER_RANGE[] = "Incorrect Frequency Range - Press 'Y' to Overwrite";

int build_has_tracking_data(const RadioImage& image) { return image_has_tracking(image); }

int build_radio_check(const RadioImage& image, const PersonalityFile& file) {
  if (!build_has_tracking_data(image)) return BUILD_RADIO_NO_TRACKING;
  // The type is compared before the range, so a radio differing in both is reported as another
  // type.
  if (image_radio_type(image.bytes[IMAGE_TYPE_RANGE]) != int(personality_byte(file, PF_RADIO_TYPE)))
    return BUILD_RADIO_OTHER_TYPE;
  // The low four bits of this byte hold the range: 0A there means range 10.
  if (unsigned(image.bytes[IMAGE_TYPE_RANGE] & 0x0F) != personality_byte(file, PF_RANGE))
    return BUILD_RADIO_OTHER_RANGE;
  return BUILD_RADIO_MATCHES;
}
