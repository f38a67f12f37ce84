/*
 * Checks how a radio personality record is loaded, stored and edited, down to single bytes. The
 * file tests work in a temporary directory made before each test and removed after it, and look at
 * what personality_load and personality_store leave in memory, on disk and in errno. The record
 * tests start from a zeroed record or channel, set fields through the accessors, then compare raw
 * bytes or read the values back. The last test runs radio type codes through the model lookups and
 * through the record's own type byte.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "data/personality.h"

namespace {

class PersonalityFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's in place, so the template has to be a writable
    // array and dir_ is copied from it afterwards.
    char tmpl[] = "/tmp/tq_personality_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string path(const char* name) const { return dir_ + "/" + name; }
  std::string write(const char* name, const uint8_t* bytes, size_t count) const {
    std::string p = path(name);
    FILE* f = fopen(p.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    // With a count of 0 nothing is written, but the fopen above has already created the file,
    // which gives the load test its empty file.
    if (count) {
      EXPECT_EQ(fwrite(bytes, 1, count, f), count);
    }
    fclose(f);
    return p;
  }
  std::string dir_;
};

// Scans from `from` to the end of the record. When `from` equals the record's size the loop makes
// no turn and the answer is true, so the full-length loads pass this check with no tail to look
// at.
bool all_zero_from(const PersonalityFile& pf, size_t from) {
  const uint8_t* p = personality_bytes(pf);
  for (size_t i = from; i < sizeof pf; ++i)
    if (p[i] != 0) return false;
  return true;
}

}  // namespace

TEST_F(PersonalityFiles, LoadZeroFillsWhateverTheFileLength) {
  uint8_t bytes[PERS_SIZE + 100];
  // The values run from 1 to 251 and then start again at 1, never 0, so a byte from the file
  // cannot be mistaken for the zero fill.
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = uint8_t(i % 251 + 1);
  const size_t lengths[] = {0, 3, 1418, PERS_SIZE - 1, PERS_SIZE, PERS_SIZE + 100};
  for (size_t length : lengths) {
    std::string p = write("file.tqp", bytes, length);
    PersonalityFile pf;
    // Filling with 0xAA first means a tail byte the load forgets to clear shows up as nonzero.
    std::memset(&pf, 0xAA, sizeof pf);
    long got = -1;
    ASSERT_EQ(personality_load(p.c_str(), pf, &got), 1) << length;
    size_t expected = length < PERS_SIZE ? length : PERS_SIZE;
    EXPECT_EQ(got, long(expected));
    EXPECT_EQ(std::memcmp(personality_bytes(pf), bytes, expected), 0) << length;
    EXPECT_TRUE(all_zero_from(pf, expected)) << length;
  }
}

TEST_F(PersonalityFiles, LoadOpensReadOnly) {
  uint8_t bytes[4] = {1, 2, 3, 4};
  std::string p = write("readonly.tqp", bytes, sizeof bytes);
  // Without write permission, an open for reading and writing would fail here, except for root,
  // whom the mode bits do not stop.
  ASSERT_EQ(chmod(p.c_str(), 0444), 0);
  PersonalityFile pf;
  EXPECT_EQ(personality_load(p.c_str(), pf), 1);
  EXPECT_EQ(personality_byte(pf, 3), 4u);
}

TEST_F(PersonalityFiles, LoadFailuresKeepTheReason) {
  PersonalityFile pf;
  // Successful calls do not reset errno, so it is cleared before each load to be sure the value
  // checked comes from that load.
  errno = 0;
  EXPECT_EQ(personality_load(path("missing.tqp").c_str(), pf), 0);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_EQ(personality_load(dir_.c_str(), pf), 0);  // a directory opens but cannot be read
  EXPECT_EQ(errno, EISDIR);
  EXPECT_TRUE(all_zero_from(pf, 0));
}

TEST_F(PersonalityFiles, StoreWritesTheWholeRecordAndReportsFailures) {
  PersonalityFile pf;
  personality_clear(pf);
  personality_set_text(pf, PF_SERIAL_TEXT, "A1B2C3D4E5F6");
  // A nonzero last byte matters because a load zero-fills short files: had the store dropped only
  // trailing zeros, the comparison after reading back would still match.
  personality_set_byte(pf, PERS_SIZE - 1, 0x5A);
  std::string p = path("out.tqp");
  ASSERT_EQ(personality_store(p.c_str(), pf), 1);
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, PERS_SIZE);
  PersonalityFile back;
  ASSERT_EQ(personality_load(p.c_str(), back), 1);
  EXPECT_EQ(std::memcmp(&pf, &back, sizeof pf), 0);

  EXPECT_EQ(personality_store(path("no/such/dir.tqp").c_str(), pf), 0);
  // /dev/full is not present on every system, so the full-disk check runs only where it can be
  // written.
  if (access("/dev/full", W_OK) == 0) {
    errno = 0;
    EXPECT_EQ(personality_store("/dev/full", pf), 0);  // the open succeeds, the write does not
    EXPECT_EQ(errno, ENOSPC);
  }
}

TEST(PersonalityRecord, ChannelBytesOfTheWorkedExample) {
  // Range 0, 150.0 MHz both ways, 100.0 Hz tone both sides, no flags.
  PersonalityFile pf;
  personality_clear(pf);
  PersonalityChannel& ch = *personality_channel(pf, 1, 1);
  // Words are stored low byte first: 19210 is 0x4B0A and gives 0x0A, 0x4B; 1000 is 0x03E8 and
  // gives 0xE8, 0x03.
  channel_set_tx_code(ch, 19210);
  channel_set_rx_code(ch, 19210);
  channel_set_tx_guard_value(ch, 1000);
  channel_set_rx_guard_value(ch, 1000);
  channel_set_tx_guard_kind(ch, GUARD_TONE);
  channel_set_rx_guard_kind(ch, GUARD_TONE);
  const uint8_t expected[10] = {0x0A, 0x4B, 0x0A, 0x4B, 0xE8, 0x03, 0xE8, 0x03, 0x0A, 0x00};
  EXPECT_EQ(std::memcmp(ch.bytes, expected, sizeof expected), 0);
  EXPECT_EQ(personality_bytes(pf), ch.bytes);  // mode 1 channel 1 starts the file
}

TEST(PersonalityRecord, GuardValuesAndFlagsShareTheirWord) {
  PersonalityChannel ch{};
  channel_set_bits(ch, PCH_TNE, 1);
  channel_set_bits(ch, PCH_SCN, 1);
  channel_set_bits(ch, PCH_OS, 1);
  // Unmasked, 0xFFFF would also set bits 13 and 14 and byte 5 would read 0xFF.
  channel_set_tx_guard_value(ch, 0xFFFF);  // only 12 bits are the value
  EXPECT_EQ(channel_tx_guard_value(ch), 0xFFFu);
  EXPECT_EQ(ch.bytes[5], 0x9F);  // Tne (bit 12) and Scn (bit 15) kept
  // A smaller value has to clear the old value bits as well as keep the flags: 23 is 0x017, so the
  // word goes from 0x9FFF to 0x9017.
  channel_set_tx_guard_value(ch, 23);
  EXPECT_EQ(ch.bytes[4], 23);
  EXPECT_EQ(ch.bytes[5], 0x90);
  channel_set_rx_guard_value(ch, 2503);
  EXPECT_EQ(channel_rx_guard_value(ch), 2503u);
  EXPECT_EQ(channel_bits(ch, PCH_OS), 1u);
  EXPECT_EQ(ch.bytes[7], 0x29);  // 2503 = 0x9C7, Os = bit 13
  channel_set_bits(ch, PCH_TQ, 1);
  channel_set_tx_guard_kind(ch, GUARD_DIGITAL_I);
  channel_set_rx_guard_kind(ch, GUARD_DIGITAL);
  // The PCH_TQ bit and both guard kinds share byte 8, so each setter has to leave the bits of the
  // other two alone.
  EXPECT_EQ(ch.bytes[8], 0x17);
}

TEST(PersonalityRecord, TextsStayInsideTheirFields) {
  PersonalityFile pf;
  personality_clear(pf);
  const char* thirty = "123456789012345678901234567890";
  // A phone text takes 31 bytes, 30 characters and a NUL. Text 10 starts 31 * 9 = 279 bytes into
  // PF_PHONES, its NUL is at 309, and an overrun would show from 310 on.
  personality_set_text(pf, pf_phone_text(10), "123456789012345678901234567890EXTRA");
  char out[64];
  EXPECT_EQ(personality_text(pf, pf_phone_text(10), out), 30);
  EXPECT_STREQ(out, thirty);
  EXPECT_EQ(personality_byte(pf, PF_PHONES + 31 * 9 + 30), 0u);  // still ends with NUL
  EXPECT_TRUE(all_zero_from(pf, PF_PHONES + 31 * 10));

  // A field filled to its last byte reads no further than its limit.
  std::memset(personality_bytes(pf) + PF_SERIAL, 'S', 13);
  std::memset(personality_bytes(pf) + PF_MIN_VOLUME, 'V', 1);
  // Thirteen 'S' bytes in a row hold no NUL, so the read has to stop at 12 characters by its own
  // limit and terminate `out` itself.
  EXPECT_EQ(personality_text(pf, PF_SERIAL_TEXT, out), 12);
  EXPECT_STREQ(out, "SSSSSSSSSSSS");

  PersonalityChannel ch{};
  channel_set_name(ch, "FIRE DISP");
  EXPECT_EQ(channel_name(ch, out), 6);
  EXPECT_STREQ(out, "FIRE D");
  EXPECT_EQ(ch.bytes[PCH_NAME + 6], 0);
}

TEST(PersonalityRecord, ModeAndChannelCounting) {
  PersonalityFile pf;
  personality_clear(pf);
  EXPECT_EQ(personality_mode_count(pf), 0);
  EXPECT_EQ(personality_total_channels(pf), 0);

  // Mode 1 full: the mode name behind channel 64 is not a 65th channel.
  for (int c = 1; c <= 64; ++c) channel_set_rx_code(*personality_channel(pf, 1, c), 1000 + c);
  personality_set_text(pf, pf_mode_name_text(1), "\x01\x01\x01\x01");
  // Counting goes from the front and stops at the first zero receive code: mode 2 has channels 1
  // and 2, a gap at 3, and so a count of 2 although channel 4 is set.
  channel_set_rx_code(*personality_channel(pf, 2, 1), 5);
  channel_set_rx_code(*personality_channel(pf, 2, 2), 6);
  channel_set_rx_code(*personality_channel(pf, 2, 4), 7);  // behind the end of mode 2
  channel_set_rx_code(*personality_channel(pf, 4, 1), 8);  // behind the missing mode 3
  channel_set_tx_code(*personality_channel(pf, 3, 1), 9);  // a transmit code alone is no channel
  EXPECT_EQ(personality_mode_count(pf), 2);
  EXPECT_EQ(personality_channel_count(pf, 1), 64);
  EXPECT_EQ(personality_channel_count(pf, 2), 2);
  EXPECT_EQ(personality_channel_count(pf, 3), 0);
  EXPECT_EQ(personality_channel_count(pf, 9), 0);
  EXPECT_EQ(personality_total_channels(pf), 66);
  EXPECT_EQ(personality_channel(pf, 1, 65), nullptr);
  EXPECT_EQ(personality_channel(pf, 0, 1), nullptr);
}

TEST(PersonalityRecord, PerModeBits) {
  PersonalityFile pf;
  personality_clear(pf);
  personality_set_mode_bit(pf, PF_MODE_KOFMT, 1, 1);
  personality_set_mode_bit(pf, PF_MODE_KOFMT, 8, 1);
  personality_set_mode_bit(pf, PF_MODE_KOFMT, 9, 1);  // no such mode: ignored
  // Mode 1 is bit 0 and mode 8 is bit 7: 0x01 | 0x80 = 0x81.
  EXPECT_EQ(personality_byte(pf, PF_MODE_KOFMT), 0x81u);
  EXPECT_EQ(personality_byte(pf, PF_MODE_WCG), 0u);
  EXPECT_EQ(personality_mode_bit(pf, PF_MODE_KOFMT, 8), 1);
  EXPECT_EQ(personality_mode_bit(pf, PF_MODE_KOFMT, 2), 0);
  personality_set_tone(pf, 2, 3, 10000);
  // The tone index counts from 0, unlike modes and channels: index 3 lies 3 * 2 = 6 bytes into the
  // group.
  EXPECT_EQ(personality_word(pf, PF_GROUP2_TONES + 6), 10000u);
}

// A type no model has (a damaged file or radio) is built and printed as its
// bit 0 says, as it always was; only the models' own codes have names.
TEST(RadioModels, ATypeNoModelHasFollowsItsBitZero) {
  struct Case {
    int code;
    int known;
    int system;
  };
  // In two's complement -1 has bit 0 set, and its low byte is 255, so both codes expect system 1.
  const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 1, 0}, {3, 1, 1},
                        {-1, 0, 1}, {4, 0, 0}, {7, 0, 1}, {255, 0, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(radio_model(c.code) != nullptr, bool(c.known)) << c.code;
    EXPECT_EQ(radio_model_as_built(c.code).system, c.system) << c.code;
    // The table is indexed only for known codes; -1 or 255 would reach outside it.
    EXPECT_STREQ(radio_model_name(c.code, "?"), c.known ? RADIO_MODELS[c.code].name : "?");
    static PersonalityFile pf;
    personality_clear(pf);
    personality_set_byte(pf, PF_RADIO_TYPE, unsigned(c.code));
    EXPECT_EQ(personality_is_system(pf), c.system) << c.code;
  }
}
