// The committed example files are exactly what the example code makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "data/encoding.h"
#include "examples/examples.h"

TEST(Examples, CommittedFilesAreWhatTheCodeMakes) {
  const char *root = getenv("TQ_SOURCE_DIR");
  if (!root) root = TQ_TEST_SOURCE_DIR;
  for (const ExamplePersonality &example : EXAMPLES) {
    static PersonalityFile made, committed;
    personality_clear(made);
    example.build(made);
    std::string path = std::string(root) + "/examples/" + example.file_name;
    long got = 0;
    ASSERT_EQ(personality_load(path.c_str(), committed, &got), 1) << path;
    EXPECT_EQ(got, PERS_SIZE) << path;
    EXPECT_EQ(std::memcmp(&made, &committed, sizeof made), 0)
        << example.file_name << " differs from what examples/examples.cpp makes; run make_examples examples";
  }
}

TEST(Examples, ChannelsAreTunableInTheirBandsAndNamesOnlyOnChannels) {
  for (const ExamplePersonality &example : EXAMPLES) {
    static PersonalityFile pf;
    personality_clear(pf);
    example.build(pf);
    int range = personality_range(pf);
    const FrequencyRange &band = FREQ_RANGES[range];
    int modes = personality_mode_count(pf);
    EXPECT_GE(modes, 1) << example.file_name;
    if (!personality_is_system(pf)) {
      EXPECT_EQ(modes, 1) << example.file_name;
    }
    EXPECT_EQ(personality_byte(pf, PF_CHANNEL_COUNT), unsigned(personality_total_channels(pf)));
    for (int m = 1; m <= PERS_MODES; ++m) {
      int count = personality_channel_count(pf, m);
      for (int c = 1; c <= PERS_CHANNELS; ++c) {
        const PersonalityChannel &ch = *personality_channel(pf, m, c);
        char name[PCH_NAME_SIZE];
        if (c > count || m > modes) {
          EXPECT_EQ(channel_name(ch, name), 0) << example.file_name << " mode " << m << " slot " << c;
          continue;
        }
        double rx = frequency_of_word(range, channel_rx_code(ch));
        // The synthesizer can tune it: the divider gives the code back.
        Divider rx_divider = divider_of_frequency(range, receive_oscillator(range, rx));
        double rx_tuned = frequency_of_receive_oscillator(range, frequency_of_divider(rx_divider.reference, rx_divider.n));
        EXPECT_EQ(word_of_frequency(range, rx_tuned), channel_rx_code(ch)) << example.file_name << " " << m << "/" << c;
        double low = range == FREQ_RANGE_800 ? 851.0 : band.low;
        EXPECT_GE(rx, low) << example.file_name << " " << m << "/" << c;
        EXPECT_LE(rx, range == FREQ_RANGE_800 ? 870.0 : band.top) << example.file_name << " " << m << "/" << c;
        if (channel_tx_code(ch) != 0) {
          double tx = frequency_of_word(range, channel_tx_code(ch));
          Divider tx_divider = divider_of_frequency(range, tx);
          EXPECT_EQ(word_of_frequency(range, frequency_of_divider(tx_divider.reference, tx_divider.n)),
                    channel_tx_code(ch))
              << example.file_name << " " << m << "/" << c;
          EXPECT_GE(tx, band.low) << example.file_name << " " << m << "/" << c;
          EXPECT_LE(tx, range == FREQ_RANGE_800 ? 870.0 : band.top) << example.file_name << " " << m << "/" << c;
        }
      }
    }
  }
}
