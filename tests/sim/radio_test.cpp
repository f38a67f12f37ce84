// The simulated radio's protocol side, fed directly.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "link/link.h"
#include "sim/sim.h"

// The radio and the link hold their memory sizes each of its own.
static_assert(SIM_MEMORY_SIZE == LINK_MEMORY_SIZE);

namespace {

class RadioTest : public ::testing::Test {
 protected:
  // Zeroed from the start, so TearDown passes sim_finish a defined radio even when a test ends
  // before begin().
  SimRadio radio{};
  uint8_t memory[SIM_MEMORY_SIZE];

  void SetUp() override {
    // The cast keeps the low byte, so the pattern repeats every 256 bytes and neighbours differ:
    // address 0 holds 5A, 0x17DF holds DF ^ 5A = 85 and 0x17E0 holds BA.
    for (int i = 0; i < SIM_MEMORY_SIZE; ++i) memory[i] = static_cast<uint8_t>(i ^ 0x5A);
  }
  void TearDown() override { sim_finish(&radio); }

  void begin(SimOptions* options = nullptr) {
    SimOptions defaults;
    sim_default_options(&defaults);
    sim_init(&radio, options ? options : &defaults, memory);
  }
  // The length goes along with the text, so a '\0' character, which stands for a pulse on the
  // line, gets through like any other.
  void feed(const std::string& text) {
    sim_receive(&radio, reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  // Takes every queued reply character.
  std::string replies() {
    std::string out(reinterpret_cast<const char*>(radio.output + radio.output_start),
                    static_cast<size_t>(radio.output_end - radio.output_start));
    // Both ends go back to 0, so the next call returns only what was queued after this one.
    radio.output_start = radio.output_end = 0;
    return out;
  }
  static std::string hex(uint8_t value) {
    char text[3];
    snprintf(text, sizeof text, "%02X", value);
    return text;
  }
};

TEST_F(RadioTest, AnswersOnlyAfterAWakeUpAndUntilG9) {
  begin();
  feed("G2");
  EXPECT_EQ(replies(), "");
  feed("W");
  EXPECT_EQ(replies(), ">");
  feed("G2");
  EXPECT_EQ(replies(), "0100");
  // G9 and G2 arrive in one piece: the G9 must take effect before the G2 behind it is looked at.
  feed("G9G2");
  EXPECT_EQ(replies(), "");
  EXPECT_EQ(radio.save_due, 1);
  feed("WG2");
  EXPECT_EQ(replies(), ">0100");
}

TEST_F(RadioTest, WakeUpOrPulseDropsAnUnfinishedReply) {
  begin();
  // G7 queues the whole memory, but the second W drops all of it and the first prompt too, which
  // leaves a single ">".
  feed("WG7W");
  EXPECT_EQ(replies(), ">");
  feed("G7");
  feed(std::string(1, '\0'));
  EXPECT_EQ(replies(), "");
}

TEST_F(RadioTest, CommandsSplitAnywhereAreObeyed) {
  begin();
  const std::string command = "WG40217DF";
  // One character per call, so a half-read command has to survive between calls. The command asks
  // for 02 bytes from 17DF, which gives ">85BA".
  for (char c : command) feed(std::string(1, c));
  // Built by appending: ">" + string trips a false -Wrestrict at -O3.
  EXPECT_EQ(replies(), std::string(">").append(hex(memory[0x17DF])).append(hex(memory[0x17E0])));
  // The pieces join to G1 02 0010 ABCD. The second byte, CD, is itself cut between two feeds, and
  // a write sends no reply.
  feed("G1");
  feed("02001");
  feed("0ABC");
  feed("D");
  EXPECT_EQ(radio.memory[0x0010], 0xAB);
  EXPECT_EQ(radio.memory[0x0011], 0xCD);
  EXPECT_EQ(replies(), "");
}

TEST_F(RadioTest, G7SendsTheWholeMemoryAndOneMoreCharacter) {
  begin();
  feed("WG7");
  std::string out = replies();
  // One prompt, two hex digits for each byte and one character more: 1 + 12288 + 1 = 12290 for
  // 6144 bytes.
  ASSERT_EQ(out.size(), 1u + 2 * SIM_MEMORY_SIZE + 1);
  EXPECT_EQ(out.substr(1, 4), hex(memory[0]) + hex(memory[1]));
  EXPECT_EQ(out.substr(1 + 2 * 6143, 2), hex(memory[6143]));
}

TEST_F(RadioTest, WritesStayInsideTheMemory) {
  begin();
  // Count 20 is hex for 32 bytes, starting at 17F0 (6128). The memory ends at 6144, so the first
  // 16 bytes fit and the other 16 must be dropped.
  std::string frame = "WG120" + std::string("17F0");
  for (int i = 0; i < 32; ++i) frame += "EE";
  feed(frame);
  for (int i = 0x17F0; i < SIM_MEMORY_SIZE; ++i) EXPECT_EQ(radio.memory[i], 0xEE);
  EXPECT_EQ(radio.memory[0x17EF], memory[0x17EF]);

  std::string full = "G1000000";  // "00": 256 bytes follow
  for (int i = 0; i < 256; ++i) full += "11";
  feed(full);
  EXPECT_EQ(radio.memory[255], 0x11);
  // The 256 bytes fill addresses 0 to 255, so address 256 must still hold its pattern byte.
  EXPECT_EQ(radio.memory[256], memory[256]);
  // The write that ran past the end counts as well.
  EXPECT_EQ(radio.stats.writes, 2);
}

TEST_F(RadioTest, GarbageStartsTheCommandOver) {
  begin();
  // The x is no hex digit and throws the begun G4 away. The next line is then read afresh as G4 01
  // 0000, one byte from address 0, and its seventh digit is left over without a reply.
  feed("WG4x");
  feed("G40100000");
  EXPECT_EQ(replies(), std::string(">").append(hex(memory[0])));
  feed("G4010W");  // a wake-up in the middle of a command answers again
  EXPECT_EQ(replies(), ">");
}

TEST_F(RadioTest, LogHasOneLinePerEvent) {
  char path[] = "/tmp/tq_radiologXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Only the unique name is needed; the radio gets the log by its path.
  close(fd);
  SimOptions options;
  sim_default_options(&options);
  strcpy(options.log_path, path);
  begin(&options);
  // The logged len=72 is the whole command: 2 for G1, 2 for the count, 4 for the address and 64
  // data digits.
  std::string frame = "G1200040";
  for (int i = 0; i < 32; ++i) frame += "00";
  feed(std::string(1, '\0') + "W" + frame + "G2G40A1234G7G9");
  // The log is read only after the radio is finished. TearDown then calls sim_finish on the same
  // radio a second time.
  sim_finish(&radio);
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  unlink(path);
  EXPECT_EQ(text.str(), "pulse\nwake\nprompt\nG1 20 0040 len=72\nG2\nG4 0A 1234\nG7\nG9\n");
}

TEST_F(RadioTest, FaultModes) {
  // A row leaves a fault out with 0, except stall_after, where -1 does so. Both character counts
  // leave out the prompt: a stall after 3 lets ">010" through, and corrupting character 2 turns
  // 0100 into 0X00.
  struct Case {
    const char* name;
    int silent;
    int after_pulse;
    long stall_after;
    long corrupt_at;
    std::string input;
    std::string expected;
  };
  const std::string g2 = "0100";
  const Case cases[] = {
      {"silent", 1, 0, -1, 0, "WWG2", ""},
      {"pulse needed", 0, 1, -1, 0, "WW" + std::string(1, '\0') + "WG2", ">" + g2},
      {"stall after 3", 0, 0, 3, 0, "WG2G2", ">010"},
      {"corrupt the 2nd", 0, 0, -1, 2, "WG2", ">0X00"},
  };
  for (const Case& c : cases) {
    SimOptions options;
    sim_default_options(&options);
    options.silent = c.silent;
    options.answer_after_pulse = c.after_pulse;
    options.stall_after = c.stall_after;
    options.corrupt_at = c.corrupt_at;
    sim_init(&radio, &options, memory);
    feed(c.input);
    EXPECT_EQ(replies(), c.expected) << c.name;
  }
  // This looks at the last row alone, which has one W. Earlier rows had wake-ups too, so sim_init
  // must have cleared the counts.
  EXPECT_EQ(radio.stats.wakes, 1);
}

TEST(SimFactory, FreshRadioHasItsTypeRangeAndTrackingData) {
  uint8_t memory[SIM_MEMORY_SIZE];
  ASSERT_EQ(sim_factory_memory(memory, 1, 10), 1);
  // Type and range share byte 0. The values checked here fit (type + 1) * 16 + range: type 1,
  // range 10 gives 2A, and type 0, range 0 gives 10.
  EXPECT_EQ(memory[0], 0x2A);
  for (int at : {6112, 6114, 6116, 6117, 6119, 6121, 6127, 6128, 6129, 6130, 6133, 6138})
    EXPECT_NE(memory[at], 0) << at;
  unsigned header = 0, names = 0;
  for (int i = 0; i <= 67; ++i) header += memory[i];
  for (int i = 4096; i <= 6143; ++i) names += memory[i];
  // Each area must add up to a multiple of 256, so changing a single byte in one of them breaks
  // its sum.
  EXPECT_EQ(header & 0xFF, 0u);
  EXPECT_EQ(names & 0xFF, 0u);
  EXPECT_EQ(memory[2048], 0);

  ASSERT_EQ(sim_factory_memory(memory, 0, 0), 1);
  EXPECT_EQ(memory[0], 0x10);
  EXPECT_EQ(memory[6130], 0);  // no talkaround points below 800 MHz
  // Type 4 and range 11 are refused with 0, while range 10 was accepted above.
  EXPECT_EQ(sim_factory_memory(memory, 4, 0), 0);
  EXPECT_EQ(sim_factory_memory(memory, 0, 11), 0);
}

}  // namespace
