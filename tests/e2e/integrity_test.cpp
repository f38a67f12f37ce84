// A line that changes a hex digit into another, as one flipped bit does:
// radread stores nothing altered that a checksum or a second read can show,
// and radwrite never writes altered tracking data back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/image.h"
#include "data/personality.h"
#include "sim/sim.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_radio.h"

namespace {

using tq_test::ProgramRun;
using tq_test::read_text;

// Reply characters: "G2", read twice, takes 8; then the "G7" text, byte b
// of the memory in characters 9 + 2b (high digit) and 10 + 2b.
constexpr long G2_CHARS = 8;
constexpr long high_digit_of(int byte) { return G2_CHARS + 1 + 2L * byte; }

class Integrity : public ::testing::Test {
 protected:
  tq_test::TempDir tmp{"integrity.", "/tmp"};
  const std::string dir = tmp.path();
  tq_test::SimRadio radio;
  uint8_t memory[SIM_MEMORY_SIZE];

  // A programmed radio of one mode with two channels; its areas add up
  // unless `sealed` is false.
  void programmed(bool sealed = true) {
    ASSERT_EQ(sim_factory_memory(memory, 3, 1), 1);
    RadioImage& image = *reinterpret_cast<RadioImage*>(memory);
    image.bytes[image_mode_entry_offset(0) + MODETAB_COUNT] = 2;
    image_put_word(image, image_mode_entry_offset(0) + MODETAB_FIRST, IMAGE_CHANNEL_AREA);
    for (int r = 0; r < 2; r++) {
      uint8_t* rec = image.bytes + IMAGE_CHANNEL_AREA + IMAGE_RECORD_SIZE * r;
      rec[3] = uint8_t(0x40 + r);
      rec[0] = 0x11;
    }
    std::memcpy(image.bytes + IMAGE_SERIAL_NUMBER, "TQ4711", 6);
    if (sealed) image_seal_all(image);
  }

  void serve(void (*fault)(SimOptions&)) {
    SimOptions options;
    sim_default_options(&options);
    options.baud = 0;
    options.revision[0] = 3;
    options.revision[1] = 1;
    if (fault) fault(options);
    ASSERT_TRUE(radio.start(options, memory));
  }

  ProgramRun run(const std::string& program, const std::vector<std::string>& args) {
    return tq_test::run_program({.program = tq_test::bin_dir() + "/" + program,
                                 .args = args,
                                 .dir = dir,
                                 .keys = "",
                                 .unset = {"TQ_COM"},
                                 .env = {"TQ_COM1=" + std::string(radio.device())}});
  }
};

TEST_F(Integrity, RadreadStoresOnlyWhatTwoReadsAgreeOn) {
  struct Case {
    const char* what;
    void (*fault)(SimOptions&);
    bool sealed;
    bool stored;
    long reads;            // "G7" the radio answered
    const char* outcome;   // the last line of standard error
    const char* revision;  // stored: the revision the file keeps
  };
  const Case cases[] = {
      {"a clean line", nullptr, true, true, 1, "radread: radio read into radio.tqp (2 channels)",
       "31"},
      {"a digit of the header altered once", [](SimOptions& o) { o.alter_at = high_digit_of(10); },
       true, true, 3, "radread: radio read into radio.tqp (2 channels)", "31"},
      {"a digit of the options block altered once",
       [](SimOptions& o) { o.alter_at = high_digit_of(2100); }, true, true, 3,
       "radread: radio read into radio.tqp (2 channels)", "31"},
      {"a digit of a listed channel record altered once",
       [](SimOptions& o) { o.alter_at = high_digit_of(IMAGE_CHANNEL_AREA + 24 + 3); }, true, true,
       3, "radread: radio read into radio.tqp (2 channels)", "31"},
      {"a digit of the name block altered once",
       [](SimOptions& o) { o.alter_at = high_digit_of(6071); }, true, true, 3,
       "radread: radio read into radio.tqp (2 channels)", "31"},
      // No checksum covers the unused bytes behind the header: one read.
      {"a digit of an unchecked byte altered once",
       [](SimOptions& o) { o.alter_at = high_digit_of(1000); }, true, true, 1,
       "radread: radio read into radio.tqp (2 channels)", "31"},
      // The two answers differ: the revision is not taken.
      {"a digit of the revision altered once", [](SimOptions& o) { o.alter_at = 2; }, true, true, 1,
       "radread: radio read into radio.tqp (2 channels)", ""},
      {"every read altered differently", [](SimOptions& o) { o.alter_each = 2 * 2100 + 1; }, true,
       false, 3,
       "radread: the radio's memory read differently each time (the line corrupts data); no file written",
       nullptr},
      // The radio itself holds areas that do not add up: two reads agree.
      {"a radio whose areas fail", nullptr, false, true, 2,
       "radread: warning: the radio's own checksums fail in: options block, name block, 2 channel "
       "records (the first: 1) (read twice alike); its last good memory: radhistory restore "
       "TQ4711",
       "31"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    programmed(c.sealed);
    serve(c.fault);
    const ProgramRun r = run("radread", {"radio.tqp"});
    const std::vector<std::string> lines = tq_test::lines_of(r.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.outcome) << r.err;
    EXPECT_EQ(r.status, c.stored ? 0 : 1);
    const std::string file = read_text(dir + "/radio.tqp");
    EXPECT_EQ(file.size(), c.stored ? size_t(PERS_SIZE) : 0u);
    const SimStats s = radio.stats();
    EXPECT_EQ(s.reads, c.reads);
    if (c.stored && file.size() == size_t(PERS_SIZE)) {
      // What the file holds came from the radio as it is, not as the line
      // delivered it: the serial number and the first channel's name area.
      EXPECT_EQ(file.substr(PF_SERIAL, 7), std::string("TQ4711\0", 7));
      EXPECT_EQ(std::string(file.c_str() + PF_REVISION), c.revision);
    }
    radio.stop();
    std::remove((dir + "/radio.tqp").c_str());
  }
}

TEST_F(Integrity, RadwriteNeverWritesAlteredTrackingData) {
  const std::string example =
      read_text(std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.tqp");
  ASSERT_TRUE(tq_test::write_file(dir + "/radio.tqp", example));
  // Reply characters of the prepare: "G2" twice (8), then per read byte 0
  // (2) and the 32 tracking bytes (64).
  constexpr long TRACKING_FIRST = G2_CHARS + 2 + 1;
  struct Case {
    const char* what;
    void (*fault)(SimOptions&);
    const char* outcome;
    bool written;
  };
  const Case cases[] = {
      {"a digit of the first tracking read altered",
       [](SimOptions& o) { o.alter_at = TRACKING_FIRST + 10; },
       "radwrite: radio.tqp: written to the radio and verified", true},
      {"a digit of the second tracking read altered",
       [](SimOptions& o) { o.alter_at = TRACKING_FIRST + 66 + 10; },
       "radwrite: radio.tqp: written to the radio and verified", true},
      {"every tracking read altered differently", [](SimOptions& o) { o.alter_each = 11; },
       "radwrite: radio.tqp: the radio's type and tracking data read differently each time (the line corrupts "
       "data); nothing written",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(sim_factory_memory(memory, 3, 1), 1);
    serve(c.fault);
    // The faults are placed in the prepare's replies: no backup read first.
    const ProgramRun r = run("radwrite", {"--no-backup", "radio.tqp"});
    const std::vector<std::string> lines = tq_test::lines_of(r.err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.outcome) << r.err;
    uint8_t after[SIM_MEMORY_SIZE];
    const SimStats s = radio.stats(after);
    EXPECT_EQ(s.writes, c.written ? 192 : 0);
    // The radio's alignment is what it was.
    EXPECT_EQ(std::memcmp(after + IMAGE_TRACKING, memory + IMAGE_TRACKING, IMAGE_TRACKING_SIZE), 0);
    radio.stop();
  }
}

}  // namespace
