// radwrite sends only the frames that differ from what the radio holds, and
// proves every byte: against the simulated radio's log, the memory a whole
// write leaves, a frame the radio drops, a line that garbles the reads, and
// --compare, which writes nothing; and a restore, which sends only what
// differs from the radio too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/personality.h"
#include "sim/sim.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_radio.h"

namespace {

using tq_test::lines_of;
using tq_test::ProgramRun;
using tq_test::read_text;

const std::string EXAMPLE = std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.tqp";

class WriteOfChanges : public ::testing::Test {
 protected:
  tq_test::TempDir tmp{"partial_e2e.", "/tmp"};
  const std::string dir = tmp.path();
  const std::string log = dir + "/sim.log";
  uint8_t factory[SIM_MEMORY_SIZE];
  PersonalityFile plan;

  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    ASSERT_TRUE(tq_test::copy_program("radwrite", dir + "/radwrite"));
    ASSERT_TRUE(personality_load(EXAMPLE.c_str(), plan));
    ASSERT_EQ(sim_factory_memory(factory, 3, 1), 1);
    save("plan.tqp", plan);
  }

  void save(const char* name, const PersonalityFile& pf) {
    ASSERT_TRUE(tq_test::write_file(dir + "/" + name, personality_bytes(pf), PERS_SIZE));
  }

  void serve(tq_test::SimRadio& radio, const uint8_t* memory, long drop_write = 0,
             long alter_each = 0) {
    SimOptions options;
    sim_default_options(&options);
    options.baud = 0;
    options.drop_write = drop_write;
    options.alter_each = alter_each;
    std::snprintf(options.log_path, sizeof options.log_path, "%s", log.c_str());
    ASSERT_TRUE(radio.start(options, memory));
  }

  // radwrite with `args`, its backups in the test's folder unless
  // --no-backup is among them.
  ProgramRun run(const tq_test::SimRadio& radio, const std::vector<std::string>& args) {
    std::vector<std::string> words = {"--status"};
    if (std::find(args.begin(), args.end(), "--no-backup") == args.end())
      words.insert(words.end(), {"--backup-dir", dir + "/backups"});
    words.insert(words.end(), args.begin(), args.end());
    return tq_test::run_program({.program = dir + "/radwrite",
                                 .args = words,
                                 .dir = dir,
                                 .unset = {"TQ_COM", "TQ_PST"},
                                 .env = {std::string("TQ_COM1=") + radio.device()}});
  }

  // The events of the simulated radio's log from `from` on.
  std::vector<std::string> events(size_t from = 0) {
    std::vector<std::string> all = lines_of(read_text(log));
    return std::vector<std::string>(all.begin() + long(std::min(from, all.size())), all.end());
  }
  static int count(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  static std::string memory_of(tq_test::SimRadio& radio) {
    uint8_t now[SIM_MEMORY_SIZE];
    radio.stats(now);
    return std::string(reinterpret_cast<const char*>(now), SIM_MEMORY_SIZE);
  }
  // What a whole write of `file` leaves in a factory radio.
  std::string full_write(const char* file) {
    tq_test::SimRadio other;
    SimOptions options;
    sim_default_options(&options);
    options.baud = 0;
    EXPECT_TRUE(other.start(options, factory));
    const ProgramRun r = run(other, {"--full", file});
    EXPECT_EQ(r.status, 0) << r.err;
    return memory_of(other);
  }
};

TEST_F(WriteOfChanges, OneChangedChannelSendsOnlyItsFramesUnderOneHandshake) {
  tq_test::SimRadio radio;
  serve(radio, factory);
  ProgramRun r = run(radio, {"plan.tqp"});
  ASSERT_EQ(r.status, 0) << r.err;
  const size_t first = events().size();

  PersonalityFile next = plan;
  PersonalityChannel& ch = *personality_channel(next, 2, 3);
  channel_set_tx_guard_kind(ch, GUARD_TONE);
  channel_set_tx_guard_value(ch, 1622);
  save("next.tqp", next);
  r = run(radio, {"next.tqp"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> second = events(first);
  EXPECT_EQ(count(second, "wake"), 1) << read_text(log);
  EXPECT_EQ(count(second, "G7"), 1);
  EXPECT_EQ(count(second, "G9"), 1);
  std::vector<std::string> frames;
  for (const std::string& e : second)
    if (e.rfind("G1 ", 0) == 0) frames.push_back(e);
  EXPECT_EQ(frames.size(), 2u) << read_text(log);
  EXPECT_NE(r.err.find("2 of 192 frames written and read back"), std::string::npos) << r.err;
  EXPECT_TRUE(memory_of(radio) == full_write("next.tqp")) << "the same memory as a whole write";
}

TEST_F(WriteOfChanges, TheSamePlanAgainSendsNoFrame) {
  tq_test::SimRadio radio;
  serve(radio, factory);
  ASSERT_EQ(run(radio, {"plan.tqp"}).status, 0);
  const size_t first = events().size();
  const ProgramRun r = run(radio, {"plan.tqp"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(count(events(first), "G1"), 0) << read_text(log);
  EXPECT_NE(r.err.find("radwrite: plan.tqp: the radio already holds it, verified (0 of 192 frames "
                       "written)"),
            std::string::npos)
      << r.err;
}

// A restore reads the radio under the handshake it writes in, and the
// backup goes back as it is: only the frame that differs from what the
// radio holds, unless the whole is asked for or no backup is taken.
TEST_F(WriteOfChanges, ARestoreSendsOnlyTheFramesThatDifferFromTheRadio) {
  ASSERT_TRUE(tq_test::write_file(
      dir + "/backup.img", std::string(reinterpret_cast<const char*>(factory), SIM_MEMORY_SIZE)));
  // One byte away from the backup, in frame 3, where no checksum counts it.
  uint8_t held[SIM_MEMORY_SIZE];
  std::memcpy(held, factory, SIM_MEMORY_SIZE);
  held[100] ^= 0x5A;
  const struct {
    std::vector<std::string> args;
    int frames;
    const char* said;
  } cases[] = {
      {{}, 1, "verified (1 of 192 frames written and read back)"},
      {{"--full"}, 192, "written to the radio and verified\n"},
      {{"--no-backup"}, 192, "written to the radio and verified\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "changes" : c.args[0]);
    tq_test::SimRadio radio;
    std::remove(log.c_str());
    serve(radio, held);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--image", "backup.img"});
    const ProgramRun r = run(radio, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    const std::vector<std::string> all = events();
    EXPECT_EQ(count(all, "wake"), 1) << read_text(log);
    EXPECT_EQ(count(all, "G9"), 1);
    EXPECT_EQ(count(all, "G1 "), c.frames);
    if (c.frames == 1) {
      EXPECT_EQ(count(all, "G1 20 0060 "), 1) << read_text(log);
    }
    EXPECT_TRUE(memory_of(radio) ==
                std::string(reinterpret_cast<const char*>(factory), SIM_MEMORY_SIZE))
        << "the radio holds the backup";
  }
}

TEST_F(WriteOfChanges, FullSendsEveryFrameAndReadsTheWholeMemoryBack) {
  tq_test::SimRadio radio;
  serve(radio, factory);
  const ProgramRun r = run(radio, {"--full", "plan.tqp"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> all = events();
  EXPECT_EQ(count(all, "G1"), 192);
  EXPECT_EQ(count(all, "G7"), 2);  // the backup, and the read-back
}

TEST_F(WriteOfChanges, AFrameTheRadioDropsIsAVerifyFailure) {
  tq_test::SimRadio radio;
  serve(radio, factory, 3);
  const ProgramRun r = run(radio, {"plan.tqp"});
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_NE(r.err.find("verify failed"), std::string::npos) << r.err;
}

TEST_F(WriteOfChanges, ALineThatGarblesEveryReadClaimsNothing) {
  tq_test::SimRadio radio;
  serve(radio, factory, 0, 7);
  const ProgramRun r = run(radio, {"plan.tqp"});
  EXPECT_NE(r.status, 0) << r.err;
  EXPECT_EQ(count(events(), "G1"), 0) << "nothing is written after a read that never agreed";
  EXPECT_EQ(r.err.find("verified"), std::string::npos) << r.err;
}

TEST_F(WriteOfChanges, CompareSaysWhatAWriteWouldChangeAndWritesNothing) {
  tq_test::SimRadio radio;
  serve(radio, factory);
  ASSERT_EQ(run(radio, {"plan.tqp"}).status, 0);
  ProgramRun r = run(radio, {"--compare", "plan.tqp"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  PersonalityFile next = plan;
  personality_set_word(next, PF_KOSTAR_ID, 1205);
  save("next.tqp", next);
  const size_t first = events().size();
  r = run(radio, {"--compare", "next.tqp"});
  EXPECT_EQ(r.status, 11) << r.err;
  EXPECT_EQ(r.out, "kostar.id: 1204 -> 1205\n");
  EXPECT_EQ(count(events(first), "G1"), 0);
  EXPECT_EQ(count(events(first), "G7"), 1);
  // The read is kept; no write came after it.
  EXPECT_NE(r.err.find("radwrite: the radio's memory is kept in "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("before the write"), std::string::npos) << r.err;
}

}  // namespace
