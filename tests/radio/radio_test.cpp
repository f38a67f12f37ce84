// The radio layer on its own: the words of its one table as each program
// says them, and runs on the simulated radio through the hooks a program
// gives (or, as a fleet, gives none).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backup/backup.h"
#include "data/image.h"
#include "data/personality.h"
#include "link/comm.h"
#include "radio/outcome.h"
#include "radio/radio.h"
#include "sim/sim.h"
#include "tests/support/sim_radio.h"

namespace {

TEST(RadioOutcome, EachProgramSaysWhatIsLeftAndHowToPutItBack) {
  struct Case {
    RadioOutcome code;
    RadioWho who;
    const char* detail;
    const char* backup;
    const char* line;
  };
  const char* backup = "/b/SN 1/x.img";  // a blank: quoted for a shell
  const Case cases[] = {
      {RADIO_NO_ANSWER, RADIO_BY_WRITE, "", nullptr, "no answer from the radio; nothing written"},
      {RADIO_NO_ANSWER, RADIO_BY_READ, "", nullptr, "no answer from the radio; no file written"},
      {RADIO_NO_ANSWER, RADIO_BY_FLEET, "", nullptr, "no answer from the radio; untouched"},
      {RADIO_OTHER_TYPE, RADIO_BY_WRITE, " (both)", nullptr,
       "refused: the radio is of another type (both); nothing written"},
      {RADIO_OTHER_TYPE, RADIO_BY_FLEET, " (both)", nullptr,
       "the radio is of another type (both); untouched"},
      // Frames the radio did not take: the file again, or the backup.
      {RADIO_PARTLY, RADIO_BY_WRITE, "80 of 192", backup,
       "partly written: the line stopped taking frames after frame 80 of 192; the radio's memory "
       "is incomplete: write the file again"},
      {RADIO_PARTLY, RADIO_BY_FLEET, "80 of 192", backup,
       "partly written: the line stopped taking frames after frame 80 of 192: restore from "
       "/b/SN 1/x.img"},
      // Every frame went out and nothing proves they arrived.
      {RADIO_STOPPED_ANSWERING, RADIO_BY_WRITE, "", backup,
       "may be partly written: the radio stopped answering after the frames were sent; restore "
       "with radwrite -p /dev/ttyUSB0 --image '/b/SN 1/x.img'"},
      {RADIO_STOPPED_ANSWERING, RADIO_BY_WRITE, "", "",
       "may be partly written: the radio stopped answering after the frames were sent; no backup "
       "taken: write the file again"},
      {RADIO_STOPPED_ANSWERING, RADIO_BY_FLEET, "", "",
       "may be partly written: the radio stopped answering after the frames were sent: no backup "
       "taken"},
      {RADIO_DIFFERS, RADIO_BY_WRITE, "", backup,
       "verify failed: the radio's memory does not read back as written; restore with radwrite "
       "-p /dev/ttyUSB0 --image '/b/SN 1/x.img'"},
      {RADIO_VERIFIED, RADIO_BY_WRITE, "", backup, "written to the radio and verified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(radio_outcome_line(c.code, c.who, c.detail, c.backup, "/dev/ttyUSB0"), c.line);
  }
  // A signal once the frames have gone out: nothing proves what arrived.
  EXPECT_EQ(radio_interrupted_write("radwrite", RADIO_INTERRUPTED_WRITTEN, "/dev/ttyUSB0", backup,
                                    "write the file again"),
            "radwrite: interrupted before the write was read back; the radio may be partly "
            "written: write the file again, or restore with radwrite -p /dev/ttyUSB0 --image "
            "'/b/SN 1/x.img'\n");
  EXPECT_EQ(radio_interrupted_write("radmaint", RADIO_INTERRUPTED_WRITING, "/dev/ttyUSB0", backup,
                                    nullptr),
            "radmaint: interrupted while writing; the radio may be partly written: restore with "
            "radwrite -p /dev/ttyUSB0 --image '/b/SN 1/x.img'\n");
  EXPECT_EQ(radio_outcome_row(RADIO_STOPPED_ANSWERING).end, RECORD_MAYBE_PARTLY);
  EXPECT_EQ(radio_history_restore_command("=2+5 A"), "radhistory restore '=2+5 A'");
  EXPECT_EQ(radio_history_restore_command(""), "radhistory restore SERIAL");
}

// What the hooks of a run saw.
struct Seen {
  std::vector<RadioPhase> phases;
  std::vector<std::string> questions;  // text, then its detail
  RadioAnswer answer = RADIO_ANSWER_NO;
};

void seen_phase(RadioPhase phase, void* context) {
  static_cast<Seen*>(context)->phases.push_back(phase);
}

RadioAnswer seen_question(const RadioQuestion& question, void* context) {
  Seen& seen = *static_cast<Seen*>(context);
  seen.questions.push_back(question.text);
  seen.questions.push_back(question.detail != nullptr ? question.detail : "");
  return seen.answer;
}

class RadioRunTest : public ::testing::Test {
 protected:
  tq_test::SimRadio radio;
  CommPort port;
  RadioRun run;
  PersonalityFile plan;  // a sixteen-key RXN radio on range 1
  uint8_t memory[SIM_MEMORY_SIZE];

  void SetUp() override {
    ASSERT_TRUE(personality_load(TQ_TEST_SOURCE_DIR "/examples/vhf_system.tqp", plan));
  }

  // The radio of `type` on range 1 on the cable; a run without backups.
  void serve(int type) {
    ASSERT_EQ(sim_factory_memory(memory, type, 1), 1);
    SimOptions options;
    sim_default_options(&options);
    options.baud = 0;
    ASSERT_TRUE(radio.start(options, memory));
    ASSERT_TRUE(comm_open_device(port, radio.device()));
    BackupPlace place{};
    place.enabled = 0;
    radio_begin(run, place, "radio_test", "write", radio.device(), "vhf_system.tqp");
  }

  void TearDown() override {
    if (port.fd >= 0) comm_close(port);
  }
};

TEST_F(RadioRunTest, AWriteIsBuiltAroundTheRadioWrittenAndProved) {
  serve(3);
  Seen seen;
  run.hooks = RadioHooks{seen_phase, seen_question, nullptr, &seen};
  run.options.always_read = 1;
  ASSERT_EQ(radio_keep(port, run), RADIO_OK);
  EXPECT_EQ(radio_write(port, run, plan), RADIO_VERIFIED);
  const RadioResult& result = run.result;
  EXPECT_EQ(result.answered, 1);
  EXPECT_EQ(result.frames_sent, IMAGE_SIZE / 32);
  EXPECT_EQ(result.have_before, 1);
  EXPECT_EQ(std::memcmp(result.before.bytes, memory, IMAGE_SIZE), 0) << "the memory before";
  // The radio's own tracking data went back into it, and it holds the image.
  EXPECT_EQ(std::memcmp(result.written.bytes + IMAGE_TRACKING, memory + IMAGE_TRACKING,
                        IMAGE_TRACKING_SIZE),
            0);
  uint8_t now[SIM_MEMORY_SIZE];
  radio.stats(now);
  EXPECT_EQ(std::memcmp(now, result.written.bytes, IMAGE_SIZE), 0);
  EXPECT_TRUE(seen.questions.empty());
  EXPECT_EQ(seen.phases.front(), RADIO_PHASE_READING);
  EXPECT_EQ(seen.phases.back(), RADIO_PHASE_DONE);
  EXPECT_EQ(radio_line(run), "written to the radio and verified");
}

TEST_F(RadioRunTest, AnotherTypeIsAskedAboutAndAFleetRefusesIt) {
  struct Case {
    const char* what;
    bool hook;  // a program that asks (a fleet gives no hook)
    RadioAnswer answer;
    RadioOutcome ends;
    bool written;
  };
  const Case cases[] = {
      {"a fleet", false, RADIO_ANSWER_NO, RADIO_OTHER_TYPE, false},
      {"a person who says no", true, RADIO_ANSWER_NO, RADIO_OTHER_TYPE, false},
      {"a person who says yes", true, RADIO_ANSWER_YES, RADIO_VERIFIED, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serve(0);  // a four-key LOM scan radio
    Seen seen;
    seen.answer = c.answer;
    if (c.hook) run.hooks = RadioHooks{nullptr, seen_question, nullptr, &seen};
    EXPECT_EQ(radio_write(port, run, plan), c.ends);
    EXPECT_EQ(radio.stats().writes > 0, c.written);
    if (c.hook) {
      ASSERT_EQ(seen.questions.size(), 2u);
      EXPECT_EQ(seen.questions[1], "radio LOM Scan 150-174, file RXN System 150-174");
    }
    if (!c.written) {
      EXPECT_EQ(run.result.detail,
                " (the radio: LOM Scan (4 Key), 150 - 174 MHz; the plan: RXN System (16 Key), "
                "150 - 174 MHz)");
    }
    comm_close(port);
    radio.stop();
  }
}

}  // namespace
