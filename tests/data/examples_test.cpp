// The example personalities: the files committed beside their texts are what
// the build imports from the texts, and each is a personality a radio takes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "data/encoding.h"
#include "data/image.h"
#include "data/personality.h"
#include "reader/convert.h"
#include "writer/build.h"

namespace {

const char* const EXAMPLES[] = {"vhf_system", "uhf_scan", "800_talkaround"};

std::string committed_path(const char* name) {
  return std::string(TQ_TEST_SOURCE_DIR) + "/examples/" + name + ".tqp";
}

// Returns void so that ASSERT can be used. A fatal failure leaves just this function, so callers
// wrap it in ASSERT_NO_FATAL_FAILURE to stop as well. The size is checked apart from the result,
// because a file of another length is no example.
void load(const std::string& path, PersonalityFile& pf) {
  long got = 0;
  ASSERT_EQ(personality_load(path.c_str(), pf, &got), 1) << path;
  ASSERT_EQ(got, PERS_SIZE) << path;
}

TEST(Examples, CommittedFilesAreWhatTheBuildImportsFromTheTexts) {
  for (const char* name : EXAMPLES) {
    static PersonalityFile made, committed;
    ASSERT_NO_FATAL_FAILURE(load(std::string(TQ_TEST_BUILD_DIR) + "/examples/" + name + ".tqp", made));
    ASSERT_NO_FATAL_FAILURE(load(committed_path(name), committed));
    // Compares raw bytes, so a difference in a byte that no field names counts too.
    EXPECT_EQ(std::memcmp(&made, &committed, sizeof made), 0)
        << "examples/" << name << ".tqp differs from the import of examples/" << name
        << ".txt; copy build/examples/" << name << ".tqp over it";
  }
}

TEST(Examples, ChannelsAreTunableInTheirBandsAndNamesOnlyOnChannels) {
  for (const char* name : EXAMPLES) {
    static PersonalityFile pf;
    ASSERT_NO_FATAL_FAILURE(load(committed_path(name), pf));
    int range = personality_range(pf);
    const FrequencyRange& band = FREQ_RANGES[range];
    int modes = personality_mode_count(pf);
    EXPECT_GE(modes, 1) << name;
    if (!personality_is_system(pf)) {
      EXPECT_EQ(modes, 1) << name;
    }
    // The count stored in the file has to agree with the channels actually found in its modes.
    EXPECT_EQ(personality_byte(pf, PF_CHANNEL_COUNT), unsigned(personality_total_channels(pf)));
    for (int m = 1; m <= PERS_MODES; ++m) {
      int count = personality_channel_count(pf, m);
      for (int c = 1; c <= PERS_CHANNELS; ++c) {
        const PersonalityChannel& ch = *personality_channel(pf, m, c);
        char label[PCH_NAME_SIZE];
        // Takes in the slots after a mode's last channel and every slot of the modes past the last
        // one. They must have no name, since the builder refuses a name without a channel.
        if (c > count || m > modes) {
          EXPECT_EQ(channel_name(ch, label), 0) << name << " mode " << m << " slot " << c;
          continue;
        }
        double rx = frequency_of_word(range, channel_rx_code(ch));
        // The synthesizer can tune it: the divider gives the code back.
        Divider rx_divider = divider_of_frequency(range, receive_oscillator(range, rx));
        double rx_tuned = frequency_of_receive_oscillator(
            range, frequency_of_divider(rx_divider.reference, rx_divider.n));
        EXPECT_EQ(word_of_frequency(range, rx_tuned), channel_rx_code(ch))
            << name << " " << m << "/" << c;
        // Range 800 receives from 851 to 870 MHz only, while its transmit band starts lower, so
        // the receive limits are written out here.
        double low = range == FREQ_RANGE_800 ? 851.0 : band.low;
        EXPECT_GE(rx, low) << name << " " << m << "/" << c;
        EXPECT_LE(rx, range == FREQ_RANGE_800 ? 870.0 : band.top) << name << " " << m << "/" << c;
        // A transmit code of 0 means the channel has no transmit frequency. Otherwise the divider
        // is taken from the frequency itself, without the receive offset.
        if (channel_tx_code(ch) != 0) {
          double tx = frequency_of_word(range, channel_tx_code(ch));
          Divider tx_divider = divider_of_frequency(range, tx);
          EXPECT_EQ(
              word_of_frequency(range, frequency_of_divider(tx_divider.reference, tx_divider.n)),
              channel_tx_code(ch))
              << name << " " << m << "/" << c;
          EXPECT_GE(tx, band.low) << name << " " << m << "/" << c;
          EXPECT_LE(tx, range == FREQ_RANGE_800 ? 870.0 : band.top)
              << name << " " << m << "/" << c;
        }
      }
    }
  }
}

TEST(Examples, SurviveAWriteAndARead) {
  // Built into a radio image and read back, an example comes back whole but
  // for the texts only the PC keeps (last programmed date, radio text).
  for (const char* name : EXAMPLES) {
    static PersonalityFile pf, original, back;
    static RadioImage image;
    ASSERT_NO_FATAL_FAILURE(load(committed_path(name), pf));
    // Taken before the build, so the comparison at the end does not depend on what the build does
    // to pf.
    original = pf;
    // The image is static and would otherwise still hold the bytes of the example before.
    std::memset(&image, 0, sizeof image);
    image.bytes[IMAGE_TYPE_RANGE] =
        image_type_range_byte(int(personality_byte(pf, PF_RADIO_TYPE)), personality_range(pf));
    // Fills the tracking data with values from 0x40 to 0x71, none of them zero, because the
    // builder refuses an image without tracking data.
    for (int i = IMAGE_TRACKING; i < IMAGE_TRACKING + IMAGE_TRACKING_SIZE; ++i)
      image.bytes[i] = uint8_t(0x40 + i % 50);
    BuildContext build;
    ASSERT_EQ(build_image(pf, image, 0, build), 1) << name << ": " << build.message;
    // The radio does not hold the revision, so the conversion is given the one from the original.
    char revision[PF_REVISION_TEXT.size];
    personality_text(original, PF_REVISION_TEXT, revision);
    ConvertContext convert;
    convert_image(image, revision, back, convert);
    personality_set_text(back, PF_PROGRAMMED_DATE_TEXT, "");
    personality_set_text(original, PF_PROGRAMMED_DATE_TEXT, "");
    // Cleared in the original alone: the converted side must come out with empty radio text by
    // itself.
    for (int line = 1; line <= PF_RADIO_TEXT_LINES; ++line)
      personality_set_text(original, pf_radio_text_line(line), "");
    // Goes byte by byte instead of using memcmp, so a failure names the offsets that differ.
    for (int i = 0; i < PERS_SIZE; ++i)
      EXPECT_EQ(personality_bytes(back)[i], personality_bytes(original)[i])
          << name << " offset " << i;
  }
}

}  // namespace
