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

  // The radio of `type` on range 1 on the cable (its memory changed by
  // `alter`); a run without backups.
  void serve(int type, void (*alter)(uint8_t* memory) = nullptr) {
    ASSERT_EQ(sim_factory_memory(memory, type, 1), 1);
    if (alter != nullptr) alter(memory);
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

// A backup from before the radio was aligned again: its tracking data is
// asked about (after the serial number), and only a yes writes it.
TEST_F(RadioRunTest, ARestoreOfOtherTrackingDataIsAskedAbout) {
  constexpr const char* SERIAL = "Image serial number differs - Press 'Y' to Overwrite";
  constexpr const char* TRACKING = "Image tracking data differs - Press 'Y' to Overwrite";
  struct Case {
    const char* what;
    void (*radio)(uint8_t* memory);  // how the radio differs from the factory's
    void (*image)(uint8_t* image);   // how the image differs from the radio (sealed after)
    RadioAnswer answer;
    RadioOutcome ends;
    std::vector<std::string> asked;  // each question's text, then its detail
    const char* line;                // the outcome line
  };
  auto none = [](uint8_t*) {};
  auto one_point = [](uint8_t* m) { m[6117] ^= 0x01; };  // high power, low end
  const Case cases[] = {
      {"one level point, no", none, one_point, RADIO_ANSWER_NO, RADIO_DOUBT_TRACKING,
       {TRACKING, "1 level point differs"},
       "refused: the image's tracking data is not the radio's: it would replace the radio's "
       "alignment (1 level point differs); nothing written"},
      {"line mode without --force", none, one_point, RADIO_ANSWER_NO_FORCE, RADIO_DOUBT_TRACKING,
       {TRACKING, "1 level point differs"},
       "refused: the image's tracking data is not the radio's: it would replace the radio's "
       "alignment (1 level point differs; --force writes it); nothing written"},
      {"one level point, yes", none, one_point, RADIO_ANSWER_YES, RADIO_VERIFIED,
       {TRACKING, "1 level point differs"}, "written to the radio and verified"},
      // Low power, modulation (its level bits) and a talkaround point; the
      // bits of a modulation byte above its level and a byte without one
      // count as no point.
      {"three points and bytes without a level", none,
       [](uint8_t* m) {
         m[6127] ^= 0x10;
         m[6122] = uint8_t(m[6122] ^ 0x81);
         m[6130] ^= 0x01;
         m[6111] ^= 0x01;
       },
       RADIO_ANSWER_NO, RADIO_DOUBT_TRACKING, {TRACKING, "3 level points differ"}, nullptr},
      {"only bytes without a level", none,
       [](uint8_t* m) {
         m[6124] ^= 0x80;
         m[6141] ^= 0x01;
       },
       RADIO_ANSWER_NO, RADIO_DOUBT_TRACKING, {TRACKING, "only its bytes without a level differ"},
       nullptr},
      {"a radio that lost its tracking data",
       [](uint8_t* m) { std::memset(m + IMAGE_TRACKING, 0, IMAGE_TRACKING_SIZE); },
       [](uint8_t* m) { m[6117] = 0xC1; }, RADIO_ANSWER_NO, RADIO_DOUBT_TRACKING,
       {TRACKING, "the radio holds no tracking data"}, nullptr},
      {"another radio's image: the serial number first", none,
       [](uint8_t* m) {
         m[IMAGE_SERIAL_NUMBER] ^= 0x01;
         m[6117] ^= 0x01;
       },
       RADIO_ANSWER_YES, RADIO_VERIFIED, {SERIAL, "", TRACKING, "1 level point differs"},
       nullptr},
      // Another personality over the same alignment: nothing to ask. The
      // byte lies where no checksum counts it.
      {"the same tracking data", none, [](uint8_t* m) { m[100] ^= 0x5A; }, RADIO_ANSWER_NO,
       RADIO_VERIFIED, {}, "written to the radio and verified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    serve(3, c.radio);
    uint8_t image[SIM_MEMORY_SIZE];
    std::memcpy(image, memory, SIM_MEMORY_SIZE);
    c.image(image);
    // Its name block adds up, as a backup's does.
    image_seal_area(*reinterpret_cast<RadioImage*>(image), IMAGE_AREA_NAMES);
    Seen seen;
    seen.answer = c.answer;
    run.hooks = RadioHooks{nullptr, seen_question, nullptr, &seen};
    EXPECT_EQ(radio_restore(port, run, image), c.ends);
    EXPECT_EQ(seen.questions, c.asked);
    if (c.line != nullptr) {
      EXPECT_EQ(radio_line(run), c.line);
    }
    uint8_t now[SIM_MEMORY_SIZE];
    const SimStats stats = radio.stats(now);
    const bool written = c.ends == RADIO_VERIFIED;
    EXPECT_EQ(stats.writes > 0, written);
    EXPECT_EQ(std::memcmp(now, written ? image : memory, SIM_MEMORY_SIZE), 0)
        << (written ? "the radio holds the image" : "the radio holds its own alignment");
    comm_close(port);
    radio.stop();
  }
}

}  // namespace
