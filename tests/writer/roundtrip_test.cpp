// Build then convert back: generated personalities over all radio types and
// frequency ranges come back from their image field for field, except the
// fields listed in tests/writer/by_design.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "data/guard_table.h"
#include "reader/convert.h"
#include "tests/writer/by_design.h"
#include "tests/writer/fixture.h"
#include "tests/writer/generator.h"

namespace {

TEST(RoundTrip, GeneratedPersonalitiesComeBack) {
  int built = 0;
  for (unsigned seed = 1; seed <= 1100; seed++) {
    int radio_type = int(seed % 4), range = int(seed / 4 % 11);
    Generator gen(seed);
    PersonalityFile pf;
    gen.personality(pf, radio_type, range);

    RadioImage image;
    fixture::prepared_image(image, radio_type, range, uint8_t(seed));
    BuildContext build;
    ASSERT_EQ(build_image(pf, image, int(seed & 8), build), 1)
        << "seed " << seed << ": " << build.message;
    built++;

    PersonalityFile back;
    ConvertContext convert;
    convert_image(image, "", back, convert);

    PersonalityFile want = pf;  // as the builders left it
    by_design::apply(want, back);
    std::string difference = by_design::first_difference(want, back);
    if (!difference.empty()) {
      ADD_FAILURE() << "seed " << seed << " (type " << radio_type << ", range " << range
                    << "): " << difference;
      return;
    }
  }
  EXPECT_EQ(built, 1100);
}

// Built over a radio's memory, a personality reads back as built over
// zeros, and the image differs from that one only in the bits the build
// says it carried over.
TEST(RoundTrip, OverARadiosMemoryOnlyTheCarriedBitsDiffer) {
  for (unsigned seed = 1; seed <= 300; seed++) {
    int radio_type = int(seed % 4), range = int(seed / 4 % 11);
    Generator gen(seed);
    PersonalityFile pf;
    gen.personality(pf, radio_type, range);
    RadioImage zeros, memory, over;
    fixture::prepared_image(zeros, radio_type, range, uint8_t(seed));
    memory = zeros;
    std::mt19937 rng(seed);
    for (int i = 1; i < IMAGE_TRACKING; i++) memory.bytes[i] = uint8_t(rng());
    memory.bytes[IMAGE_NAME_CHECKSUM] = uint8_t(rng());
    uint8_t carried[IMAGE_SIZE];
    BuildContext build;
    PersonalityFile a = pf, b = pf;
    ASSERT_EQ(build_image(a, zeros, 0, build), 1);
    ASSERT_EQ(build_over_read(b, memory, 0, over, carried, build), 1) << build.message;
    for (int i = 0; i < IMAGE_SIZE; i++)
      ASSERT_EQ((zeros.bytes[i] ^ over.bytes[i]) & ~carried[i], 0) << "seed " << seed << " " << i;
    PersonalityFile back_zeros, back_over;
    ConvertContext convert;
    convert_image(zeros, "", back_zeros, convert);
    convert_image(over, "", back_over, convert);
    const std::string difference = by_design::first_difference(back_zeros, back_over);
    ASSERT_TRUE(difference.empty()) << "seed " << seed << ": " << difference;
  }
}

}  // namespace

namespace {

// Damaged personalities: random bytes anywhere in a generated one. Every
// build either refuses with a message or gives an image whose checked areas
// add up and whose radio bytes are kept.
TEST(DamagedPersonality, BuildsOrRefusesCleanly) {
  int refused = 0;
  for (unsigned seed = 1; seed <= 3000; seed++) {
    Generator gen(seed);
    PersonalityFile pf;
    gen.personality(pf, int(seed % 4), int(seed / 4 % 11));
    uint8_t* b = personality_bytes(pf);
    int hits = gen.uniform(1, 60);
    for (int k = 0; k < hits; k++) b[gen.uniform(0, PERS_SIZE - 1)] = uint8_t(gen.uniform(0, 255));
    if (seed % 10 == 0)
      for (int k = 0; k < PERS_SIZE; k++) b[k] = uint8_t(gen.uniform(0, 255));

    RadioImage image;
    fixture::prepared_image(image, 1, 0, uint8_t(seed | 1));
    BuildContext ctx;
    if (!build_image(pf, image, 1, ctx)) {
      ASSERT_NE(ctx.message[0], 0) << "seed " << seed;
      refused++;
      continue;
    }
    ASSERT_EQ(fixture::area_sum(image, 0, 67), 0u) << "seed " << seed;
    ASSERT_EQ(fixture::area_sum(image, 2048, 2319), 0u) << "seed " << seed;
    ASSERT_EQ(fixture::area_sum(image, 4096, 6143), 0u) << "seed " << seed;
    for (int k = IMAGE_TRACKING; k < IMAGE_TRACKING + IMAGE_TRACKING_SIZE; k++)
      ASSERT_EQ(image.bytes[k], uint8_t(seed | 1)) << "seed " << seed;
    for (int k = 141; k < 2048; k++) ASSERT_EQ(image.bytes[k], 0) << "seed " << seed;
  }
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, 3000);
}

}  // namespace
