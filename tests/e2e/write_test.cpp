// radwrite end to end: the program, started as a user would start it,
// programs the simulated radio on a pseudo-terminal (unpaced) with keys on
// standard input. Each test runs a copy of the program in a directory of its
// own, so that a settings file beside it is the test's.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/encoding.h"
#include "data/image.h"
#include "data/personality.h"
#include "sim/sim.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_radio.h"
#include "tests/writer/by_design.h"
#include "tests/writer/fixture.h"

namespace {

using tq_test::lines_of;
using tq_test::ProgramRun;
using tq_test::read_text;

// A failed ASSERT here returns from this helper only. The test is marked as failed, but its next
// statement still runs, and that goes for save(), serve() and expect_in_order() too.
void write_bytes(const std::string& path, const void* bytes, size_t count) {
  ASSERT_TRUE(tq_test::write_file(path, bytes, count));
}

// Counts lines, not occurrences, and a shorter prefix takes in the longer ones: "G4" counts the
// "G4 01 0000" and the "G4 20 17DF" lines alike. A line shorter than the prefix compares unequal
// and is not counted.
int count_prefix(const std::string& text, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : lines_of(text)) n += line.compare(0, prefix.size(), prefix) == 0;
  return n;
}

// The search goes on one character after each hit, so several hits on one line all count,
// overlapping ones included.
int count_text(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

// A sixteen-key radio on range 1: two modes, four channels with a tone, a
// digital code and a receive-only channel, names.
void system_personality(PersonalityFile& pf, int radio_type = 1, int range = 1) {
  // The tests lean on these exact contents. The image bytes in WritesAndVerifiesUnderOneHandshake
  // follow from three channels in mode 1, one in mode 2, a name for mode 2 but none for mode 1,
  // and two channel names. A change here means working those bytes out again.
  fixture::personality(pf, radio_type, range);
  fixture::guards(fixture::channel(pf, 1, 1, 151.0, 151.0), GUARD_TONE, 1000, GUARD_TONE, 1318);
  fixture::guards(fixture::channel(pf, 1, 2, 152.5, 152.5), GUARD_DIGITAL, 23, GUARD_DIGITAL, 754);
  fixture::channel(pf, 1, 3, 0.0, 160.0);
  fixture::channel(pf, 2, 1, 170.00625, 170.00625);
  channel_set_name(*personality_channel(pf, 1, 1), "BASE");
  channel_set_name(*personality_channel(pf, 2, 1), "FIELD");
  personality_set_text(pf, pf_mode_name_text(2), "SITE B");
  personality_set_text(pf, pf_phone_text(1), "5551234");
  personality_set_text(pf, PF_SERIAL_TEXT, "E2E-0001");
  personality_set_tone(pf, 1, 0, 10000);
}

// Holds what one run of the program needs: a directory with the program and its personality file,
// a simulated radio, and the memory that radio starts with. A test adjusts `memory` or the file
// first, then calls serve(), then run(), and then judges by standard error, the radio's log, its
// counters and its memory. The exit status does not tell success from refusal: wherever a test
// here checks it, the expected value is 1.
class RadwriteTest : public ::testing::Test {
 protected:
  // Must stay the first member: the paths below are built from it during construction, and members
  // are destroyed in reverse order, so the radio goes before the directory that holds its log.
  tq_test::TempDir tmp{"radwrite_e2e.", "/tmp"};
  tq_test::SimRadio radio;
  const std::string dir = tmp.path();
  // Not const, unlike the other paths: run() starts whatever this names, and the round-trip test
  // points it at radread for one run.
  std::string program = dir + "/radwrite";
  const std::string log = dir + "/sim.log";
  const std::string file = dir + "/radio.tqp";  // the personality file
  // The contents serve() hands to the radio. Changes must come before serve(). Afterwards
  // memory_before() returns this array as the measure of a radio that was not written to, so a
  // test must not alter it between the two.
  uint8_t memory[SIM_MEMORY_SIZE];
  // Changing this does not change the file: save() has to follow before the program can see it.
  PersonalityFile pf;
  bool backups = false;  // run() passes --no-backup unless set

  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    ASSERT_NE(std::getenv("TQ_BIN_DIR"), nullptr);
    ASSERT_TRUE(tq_test::copy_program("radwrite", program));
    // Type 1 and range 1 are also the defaults of system_personality, so a test that changes
    // neither gets no overwrite question and needs no keys.
    ASSERT_EQ(sim_factory_memory(memory, 1, 1), 1);
    system_personality(pf);
    save(pf);
  }

  void save(const PersonalityFile& p) { write_bytes(file, personality_bytes(p), PERS_SIZE); }

  // `adjust` runs after the defaults, the speed and the log path are set, so a test can override
  // any of them. It is a plain function pointer, so a lambda passed here cannot capture.
  void serve(void (*adjust)(SimOptions&) = nullptr) {
    SimOptions options;
    sim_default_options(&options);
    options.baud = 0;
    std::snprintf(options.log_path, sizeof options.log_path, "%s", log.c_str());
    if (adjust != nullptr) adjust(options);
    // The log of an earlier serve() in the same test would otherwise be there still, and the
    // counts of its lines would cover both runs.
    unlink(log.c_str());
    ASSERT_TRUE(radio.start(options, memory));
  }

  void stop() { radio.stop(); }

  SimStats stats(uint8_t* radio_memory = nullptr) { return radio.stats(radio_memory); }

  // What a plain write of the file leaves in a factory-fresh radio of the
  // file's own type and range (sixteen-key, range 1); that the write is
  // right is shown against bytes worked out by hand in reference_test.cpp
  // and by the round trip below. Leaves the radio stopped.
  std::string plain_image() {
    // Works on a second radio with a device of its own and no log path set, so it can be called
    // while the fixture's radio is serving without touching that radio's log or counters. It
    // builds its own command instead of using run(), which would name the fixture's radio. The
    // file must be of type 1 and range 1, or the program would ask a question that nobody answers
    // here.
    uint8_t fresh[SIM_MEMORY_SIZE];
    EXPECT_EQ(sim_factory_memory(fresh, 1, 1), 1);
    SimOptions options;
    sim_default_options(&options);
    options.baud = 0;
    tq_test::SimRadio other;
    EXPECT_TRUE(other.start(options, fresh));
    const ProgramRun r = tq_test::run_program({.program = program,
                                               .args = {"radio.tqp"},
                                               .dir = dir,
                                               .unset = {"TQ_COM", "TQ_PST"},
                                               .env = {std::string("TQ_COM1=") + other.device()}});
    // The write must have been verified for the bytes to serve as a reference. This is an EXPECT,
    // as ASSERT cannot be used in a function that returns a value.
    EXPECT_NE(r.err.find("written to the radio and verified"), std::string::npos) << r.err;
    uint8_t now[SIM_MEMORY_SIZE];
    other.stats(now);
    return std::string(reinterpret_cast<const char*>(now), SIM_MEMORY_SIZE);
  }

  // The explicit length matters: the memory holds zero bytes, and a string built from the pointer
  // alone would end at the first one.
  std::string radio_memory() {
    uint8_t now[SIM_MEMORY_SIZE];
    stats(now);
    return std::string(reinterpret_cast<const char*>(now), SIM_MEMORY_SIZE);
  }

  std::string memory_before() const {
    return std::string(reinterpret_cast<const char*>(memory), SIM_MEMORY_SIZE);
  }

  // Runs the program with `args`, `keys` on standard input, TQ_COMn set to
  // the simulated radio for COM `com` and the extra environment `env`.
  ProgramRun run(const std::vector<std::string>& args, const std::string& keys = "", int com = 1,
                 const std::vector<std::string>& env = {}, bool unprivileged = false) {
    // With no radio serving, the variable names a path that does not exist in the test's
    // directory. PortThatCannotOpenStopsAtOnce gets its failure this way, simply by not calling
    // serve().
    const std::string device =
        radio.serving() ? std::string(radio.device()) : dir + "/no-such-device";
    // Only the variable of the chosen port is set, so with `com` 2 a run that reaches the radio
    // must have picked COM2.
    std::vector<std::string> env_text = {"TQ_COM" + std::to_string(com) + "=" + device};
    env_text.insert(env_text.end(), env.begin(), env.end());
    // The stated flow alone unless a test is about the backup read.
    std::vector<std::string> words = args;
    // `words` is a copy so that the flag can go in front of the caller's arguments.
    if (!backups) words.insert(words.begin(), "--no-backup");
    // TQ_PST is in the unset list and may also come in through `env`. The tests rely on both: a
    // value in the tester's own environment must not leak in, and one given by the test must
    // arrive.
    return tq_test::run_program({.program = program,
                                 .args = words,
                                 .dir = dir,
                                 .keys = keys,
                                 .unset = {"TQ_COM", "TQ_PST"},
                                 .env = env_text,
                                 .unprivileged = unprivileged});
  }

  // Each search starts one character after the start of the previous hit, so a part that occurs
  // only before its predecessor counts as missing. The first missing part ends the check.
  void expect_in_order(const std::string& text, std::initializer_list<const char*> parts) {
    size_t at = 0;
    for (const char* part : parts) {
      size_t found = text.find(part, at);
      ASSERT_NE(found, std::string::npos) << '"' << part << "\" in order in\n" << text;
      at = found + 1;
    }
  }
};

TEST_F(RadwriteTest, WritesAndVerifiesUnderOneHandshake) {
  serve();
  const ProgramRun r = run({"radio.tqp"});
  EXPECT_EQ(r.status, 1) << r.err;
  // A few bytes of the image, worked out by hand from system_personality
  // (the whole image of an example file is in reference_test.cpp).
  const std::string image = radio_memory();
  auto at = [&image](int k) { return int(uint8_t(image[size_t(k)])); };
  EXPECT_EQ(at(0), 0x21) << "type 1 + 1, range 1";
  EXPECT_EQ(at(68), 2) << "two modes";
  EXPECT_EQ(at(2091), 3) << "mode 1: three channels";
  EXPECT_EQ(at(2092) * 256 + at(2093), 2320) << "from the start of the channel area";
  EXPECT_EQ(at(2098), 1) << "mode 2: one channel";
  EXPECT_EQ(at(2099) * 256 + at(2100), 2320 + 3 * 24);
  EXPECT_EQ(at(4097), 2) << "one named mode, + 1";
  EXPECT_EQ(at(4099), 2) << "BASE and FIELD";
  EXPECT_EQ(image.substr(4100 + 8 * 3, 8), std::string("  BASE\0\0", 8))
      << "after blank, SITE B, blank";
  EXPECT_EQ(image.substr(5664, 6), std::string("\x07\x55\x51\x23\x40\x00", 6)) << "5551234";
  EXPECT_EQ(image.substr(6071, 9), std::string("E2E-0001\0", 9));
  expect_in_order(r.err, {"Beginning radio handshake sequence.", "Preparing radio personality.",
                          "Building option data", "Building channel data", "Building name data",
                          "Writing personality to radio", "Verifying write",
                          "radwrite: radio.tqp: written to the radio and verified"});
  EXPECT_EQ(count_text(r.err, "Writing personality to radio  Please Stand By."), 1);
  EXPECT_EQ(count_text(r.err, "Writing personality to radio  100%\n"), 1) << "its progress ends";
  EXPECT_EQ(count_text(r.err, "Verifying write  Please Stand By."), 1);
  EXPECT_EQ(count_text(r.err, "Incorrect"), 0);
  EXPECT_EQ(lines_of(r.err).back(), "radwrite: radio.tqp: written to the radio and verified");

  // One handshake, the revision, the "G4" pair, 192 frames of 72
  // characters in address order, one "G7", one "G9" at the end.
  const std::vector<std::string> events = lines_of(read_text(log));
  const std::string all = read_text(log);
  EXPECT_EQ(count_prefix(all, "wake"), 1) << all;
  EXPECT_EQ(count_prefix(all, "prompt"), 1);
  EXPECT_EQ(count_prefix(all, "pulse"), 0);
  EXPECT_EQ(count_prefix(all, "G2"), 2);
  EXPECT_EQ(count_prefix(all, "G4 01 0000"), 2);
  EXPECT_EQ(count_prefix(all, "G4 20 17DF"), 2);
  EXPECT_EQ(count_prefix(all, "G4"), 4);
  EXPECT_EQ(count_prefix(all, "G7"), 1);
  EXPECT_EQ(count_prefix(all, "G9"), 1);
  std::vector<std::string> frames;
  for (const std::string& e : events)
    if (e.compare(0, 2, "G1") == 0) frames.push_back(e);
  ASSERT_EQ(frames.size(), 192u);
  for (int i = 0; i < 192; i++) {
    char expected[40];
    std::snprintf(expected, sizeof expected, "G1 20 %04X len=72", 32 * i);
    EXPECT_EQ(frames[size_t(i)], expected);
  }
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.back(), "G9");
  EXPECT_EQ(events[events.size() - 2], "G7");
}

// What the radio will not give back as written is said with the outcome;
// the write goes on.
TEST_F(RadwriteTest, SaysWhatWillNotReadBack) {
  personality_set_text(pf, pf_radio_text_line(2), "Engine 12");
  PersonalityChannel& ch = *personality_channel(pf, 1, 1);
  channel_set_tx_guard_kind(ch, GUARD_TONE);
  channel_set_tx_guard_value(ch, 1234);
  save(pf);
  serve();
  const ProgramRun r = run({"radio.tqp"});
  expect_in_order(r.err, {"radio.tqp: warning: radio text is kept in the file only\n",
                          "radio.tqp: warning: 123.4 Hz is not a standard tone (the nearest is "
                          "123.0)\n",
                          "radwrite: radio.tqp: written to the radio and verified"});
}

TEST_F(RadwriteTest, FileRadioFileComesBack) {
  serve();
  ProgramRun r = run({"radio.tqp"});
  ASSERT_NE(r.err.find("written to the radio and verified"), std::string::npos) << r.err;

  // radread, beside radwrite, reads the radio into a new file.
  const std::string writer = program;
  // run() takes the program from this member, so radread gets the same device, directory and flag
  // as radwrite did. The old path is put back right after the run.
  program = dir + "/radread";
  ASSERT_TRUE(tq_test::copy_program("radread", program));
  r = run({"back.tqp"});
  program = writer;
  EXPECT_NE(r.err.find("radread: radio read into back.tqp"), std::string::npos) << r.err;

  PersonalityFile back;
  long got = 0;
  ASSERT_EQ(personality_load((dir + "/back.tqp").c_str(), back, &got), 1);
  EXPECT_EQ(got, PERS_SIZE);
  // The expected file starts as a copy of what was written, and the changes the round trip is
  // meant to make are applied to it. Whatever still differs after that is a failure.
  PersonalityFile want = pf;
  // The writer's defaults for a power-up mode and channel of 0.
  personality_set_byte(want, PF_POWERUP_MODE, 1);
  personality_set_byte(want, PF_POWERUP_CHANNEL, 1);
  by_design::apply(want, back);
  EXPECT_EQ(by_design::first_difference(want, back), "");
  char name[PERS_MODE_NAME_SIZE];
  personality_text(back, pf_mode_name_text(2), name);
  EXPECT_STREQ(name, "SITE B") << "a named mode after an unnamed one keeps its name";
}

TEST_F(RadwriteTest, RadioWithoutTrackingDataIsRefused) {
  // Every byte of the tracking area set except the nine level points.
  for (int k = IMAGE_TRACKING; k < IMAGE_TRACKING + IMAGE_TRACKING_SIZE; k++) memory[k] = 0xEE;
  // With the rest of the area at 0xEE, a program that only looked for a blank area would accept
  // this radio. These nine bytes alone have to bring about the refusal.
  for (int k : {6112, 6114, 6116, 6117, 6119, 6121, 6127, 6128, 6129}) memory[k] = 0;
  serve();
  const ProgramRun r = run({"radio.tqp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("The radio must have Tracking Data"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Building option data"), std::string::npos);
  EXPECT_NE(r.err.find("refused: the radio has no tracking data; nothing written"),
            std::string::npos);
  const SimStats s = stats();
  EXPECT_EQ(s.writes, 0);
  EXPECT_EQ(s.ends, 1) << "G9 after the refusal";
  EXPECT_EQ(radio_memory(), memory_before());
}

TEST_F(RadwriteTest, TypeAndRangeQuestions) {
  struct Case {
    const char* what;
    int radio_type, range;  // of the radio
    const char* keys;
    bool type_asked, range_asked, written;
    const char* second = "";  // the question's second line: the radio's and the file's
  } cases[] = {
      {"other type and range, y", 3, 7, "y", true, false, true,
       "radio RXN System 470-488, file LOM System 150-174"},
      {"other type, Y", 0, 1, "Y", true, false, true,
       "radio LOM Scan 150-174, file LOM System 150-174"},
      {"other type, n", 3, 1, "n", true, false, false},
      {"other type, end of input", 3, 1, "", true, false, false},
      {"same type, other range, Y", 1, 5, "Y", false, true, true,
       "radio LOM System 440-460, file LOM System 150-174"},
      {"same type, other range, x", 1, 5, "x", false, true, false},
  };
  // An accepted overwrite writes what a radio of the file's own type and
  // range gets: the factory tracking data is the same on every range
  // but 10.
  const std::string want = plain_image();
  for (const Case& c : cases) {
    ASSERT_EQ(sim_factory_memory(memory, c.radio_type, c.range), 1);
    serve();
    const ProgramRun r = run({"radio.tqp"}, c.keys);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count_text(r.err, "Incorrect Radio Type - Press 'Y' to Overwrite"),
              c.type_asked ? 1 : 0)
        << c.what << "\n"
        << r.err;
    EXPECT_EQ(count_text(r.err, "Incorrect Frequency Range - Press 'Y' to Overwrite"),
              c.range_asked ? 1 : 0)
        << c.what;
    if (c.second[0] != '\0') {
      EXPECT_NE(r.err.find(std::string("Overwrite  ") + c.second + "  Please enter choice."),
                std::string::npos)
          << c.what << "\n"
          << r.err;
    }
    const SimStats s = stats();
    EXPECT_EQ(s.ends, 1) << c.what;
    if (c.written) {
      EXPECT_EQ(radio_memory(), want) << c.what;
      EXPECT_EQ(uint8_t(radio_memory()[0]), 0x21) << "the file's type and range: " << c.what;
    } else {
      EXPECT_EQ(s.writes, 0) << c.what;
      EXPECT_EQ(radio_memory(), memory_before()) << c.what;
      EXPECT_NE(r.err.find("nothing written"), std::string::npos) << c.what;
    }
    stop();
  }
}

TEST_F(RadwriteTest, SilentRadioSendsNoG9AndRestoresThePort) {
  serve([](SimOptions& o) { o.silent = 1; });
  termios before{};
  // Settings out of the ordinary are put on the line before the run, so that a program which left
  // the port at common defaults, rather than restoring what it found, would fail the comparison at
  // the end.
  radio.unusual_line_settings(&before);

  const ProgramRun r = run({"radio.tqp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Error - Check Connections. Recycle power on radio."), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("radwrite: radio.tqp: no answer from the radio; nothing written"),
            std::string::npos);
  const SimStats s = stats();
  // Twelve wake attempts go unanswered before the program gives up. As no session was opened, none
  // is closed: `ends` stays 0, unlike after a refusal.
  EXPECT_EQ(s.wakes, 12);
  EXPECT_EQ(s.ends, 0);
  EXPECT_EQ(s.writes, 0);

  radio.expect_line_settings(before);
}

TEST_F(RadwriteTest, VerifyFailures) {
  struct Case {
    const char* what;
    void (*fault)(SimOptions&);
    bool read_error;
    const char* outcome;
    int reads;  // "G4" and "G7" the radio obeyed
  } cases[] = {
      // The header frame taken but not stored: the read-back differs, and
      // reads the same again.
      {"frame lost", [](SimOptions& o) { o.drop_write = 1; }, false,
       "radwrite: radio.tqp: verify failed: the radio's memory does not read back as written",
       4 + 2},
      // The prepare replies take 140 characters ("G2" and the "G4" pair,
      // each twice); the radio stops in the middle of the read-back, and
      // the read again gets no answer.
      {"read-back broken off", [](SimOptions& o) { o.stall_after = 5000; }, true,
       "radwrite: radio.tqp: written, not verified: the read-back failed", 4 + 2},
  };
  for (const Case& c : cases) {
    serve(c.fault);
    const ProgramRun r = run({"radio.tqp"});
    EXPECT_EQ(r.status, 1);
    expect_in_order(r.err, {"Verifying write", "Verify Failed", c.outcome});
    // The outcome line ends with what puts the radio back (these runs keep
    // no backup).
    const size_t line = r.err.find(c.outcome);
    EXPECT_EQ(r.err.substr(line, r.err.find('\n', line) - line).rfind(
                  "; no backup taken: write the file again"),
              r.err.find('\n', line) - line - std::strlen("; no backup taken: write the file again"))
        << r.err;
    EXPECT_EQ(r.err.find("Read failed. Check Connection.") != std::string::npos, c.read_error)
        << c.what << "\n"
        << r.err;
    const SimStats s = stats();
    EXPECT_EQ(s.writes, 192) << c.what;
    EXPECT_EQ(s.reads, c.reads) << c.what;
    EXPECT_EQ(s.ends, 1) << c.what;
    stop();
  }
}

TEST_F(RadwriteTest, SettingsFileSkipsTheVerifyAndNamesThePort) {
  serve();
  const uint8_t settings[7] = {'Z', 'A', 'N', 0, 2, 0x80, 0};
  // Has to come before the settings file is written. That file lies beside the program and would
  // apply to this run too, which expects a verified write and sets only TQ_COM1.
  const std::string want = plain_image();
  write_bytes(dir + "/zantq.ovr", settings, sizeof settings);
  // Only TQ_COM2 is set, so reaching the radio at all shows that the port number came from the
  // settings file.
  const ProgramRun r = run({"radio.tqp"}, "", 2);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(radio_memory(), want);
  EXPECT_EQ(r.err.find("Verifying write"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("radwrite: radio.tqp: written to the radio; verify skipped"),
            std::string::npos)
      << r.err;
  const std::vector<std::string> events = lines_of(read_text(log));
  EXPECT_EQ(count_prefix(read_text(log), "G7"), 0);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events.back(), "G9");
  // With the verify skipped, the last frame, at 6112, is followed by "G9" with no "G7" in between.
  EXPECT_EQ(events[events.size() - 2], "G1 20 17E0 len=72");
}

// `entry` is the byte's position in the image, counted from 1, and `value` is what its low five
// bits must hold.
struct KeyEntry {
  int entry, value;
};
// Element n - 1 belongs to image byte n. Each value from 0 to 31 occurs once, and the second row
// is the first plus 16.
const int SIXTEEN_KEYS[32] = {13, 12, 9,  8,  5,  4,  1,  0,  15, 14, 11, 10, 7,  6,  3,  2,
                              29, 28, 25, 24, 21, 20, 17, 16, 31, 30, 27, 26, 23, 22, 19, 18};
const std::vector<KeyEntry> FOUR_KEYS = {{7, 21}, {8, 11}, {15, 3}, {16, 29}};
// Against FOUR_KEYS, entry 8 keeps its 11, entries 7, 15 and 16 change, and 23, 24, 31 and 32 are
// no longer 31. That makes the seven differences counted in the test below.
const std::vector<KeyEntry> FOUR_KEYS_PST = {{7, 30},  {8, 11},  {15, 15}, {16, 3},
                                             {23, 21}, {24, 16}, {31, 15}, {32, 29}};

TEST_F(RadwriteTest, PstChangesOnlyTheFourKeyMap) {
  // An odd type has sixteen keys and an even one four, so 0 and 2 must react to TQ_PST while 1
  // must give the same image with and without it.
  for (int radio_type : {0, 2, 1}) {
    system_personality(pf, radio_type, 1);
    save(pf);
    ASSERT_EQ(sim_factory_memory(memory, radio_type, 1), 1);
    std::string without, with;
    for (int pst : {0, 1}) {
      serve();
      std::vector<std::string> env;
      if (pst) env.push_back("TQ_PST=" + std::string(300, 'x'));
      const ProgramRun r = run({"radio.tqp"}, "", 1, env);
      EXPECT_NE(r.err.find("written to the radio and verified"), std::string::npos) << r.err;
      (pst ? with : without) = radio_memory();
      // Bits 4-0 of bytes 1 to 32: the sixteen-key map, or on four keys
      // 31 everywhere but the entries that TQ_PST decides.
      const std::string& image = pst ? with : without;
      // The upper three bits of these bytes are masked off here. The comparison of the two images
      // below checks that TQ_PST leaves them alone.
      for (int n = 1; n <= 32; n++) {
        int want = 31;
        if (radio_type & 1)
          want = SIXTEEN_KEYS[n - 1];
        else
          for (const KeyEntry& e : pst ? FOUR_KEYS_PST : FOUR_KEYS)
            if (e.entry == n) want = e.value;
        EXPECT_EQ(uint8_t(image[size_t(n)]) & 0x1F, want)
            << "type " << radio_type << " pst " << pst << " entry " << n;
      }
      stop();
    }
    int differing = 0;
    for (int k = 0; k < IMAGE_SIZE; k++) {
      if (without[size_t(k)] == with[size_t(k)]) continue;
      differing++;
      // A difference counts as the key map's only if it lies in bytes 1 to 32 and the upper three
      // bits agree. The only other byte allowed to differ is the header checksum.
      bool key_map = k >= 1 && k <= 32 && ((without[size_t(k)] ^ with[size_t(k)]) & 0xE0) == 0;
      EXPECT_TRUE(key_map || k == IMAGE_HEADER_CHECKSUM) << "type " << radio_type << " byte " << k;
    }
    EXPECT_EQ(differing, radio_type & 1 ? 0 : 8)
        << "type " << radio_type;  // 7 key map entries + checksum
  }
}

TEST_F(RadwriteTest, RefusedBeforeThePortOpens) {
  PersonalityFile crowded;
  system_personality(crowded);
  for (int m = 1; m <= 3; m++)
    for (int c = 1; c <= 25; c++)
      fixture::channel(crowded, m, c, 151.0 + 0.0125 * c, 151.0 + 0.0125 * c);
  PersonalityFile stray;
  system_personality(stray);
  channel_set_name(*personality_channel(stray, 1, 9), "STRAY");
  PersonalityFile odd_tone = pf;
  channel_set_tx_guard_kind(*personality_channel(odd_tone, 1, 1), GUARD_TONE);
  channel_set_tx_guard_value(*personality_channel(odd_tone, 1, 1), 1234);

  struct Case {
    const char* what;
    const PersonalityFile* content;  // nullptr: set up by `bytes`
    long bytes;                      // bytes of the file written; -1 no file, -2 a directory
    const char* box;
    const char* outcome;
    bool strict = false;         // radwrite --strict
    const char* also = nullptr;  // a further line said
  } cases[] = {
      {"missing", nullptr, -1, "File does not exist. Cannot continue",
       "does not exist; nothing written"},
      {"a directory", nullptr, -2,
       "File does not exist. Cannot continue  (that is a directory, not a personality file)",
       "is a directory, not a personality file; nothing written"},
      {"empty", &pf, 0, "Personality file is too short. Cannot continue", "holds 0 of 14060 bytes"},
      {"short", &pf, 14059, "Personality file is too short. Cannot continue",
       "holds 14059 of 14060 bytes"},
      {"one byte too many", &pf, 14061, "Personality file is too long. Cannot continue",
       "holds 14061 bytes: those after the 14060 of a personality file are not one; nothing "
       "written"},
      {"75 channels", &crowded, PERS_SIZE, "75 channels in the file; the radio holds at most 74",
       "refused: 75 channels in the file; the radio holds at most 74; nothing written"},
      {"name without channel", &stray, PERS_SIZE, "Mode 1 channel 9 has a name but no channel",
       "refused: Mode 1 channel 9 has a name but no channel"},
      {"a tone that will not read back, --strict", &odd_tone, PERS_SIZE,
       "Some values will not read back as written. Cannot continue",
       "value(s) will not read back as written (--strict); nothing written", true,
       "radio.tqp: error: 123.4 Hz is not a standard tone (the nearest is 123.0)\n"},
  };
  serve();
  for (const Case& c : cases) {
    unlink(file.c_str());
    rmdir(file.c_str());
    if (c.bytes == -2)
      ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
    else if (c.bytes >= 0) {
      std::string bytes(reinterpret_cast<const char*>(personality_bytes(*c.content)), PERS_SIZE);
      bytes.resize(size_t(c.bytes), '\n');
      ASSERT_TRUE(tq_test::write_file(file, bytes));
    }
    const ProgramRun r = c.strict ? run({"--strict", "radio.tqp"}) : run({"radio.tqp"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.err.find(c.box), std::string::npos) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.outcome), std::string::npos) << c.what << "\n" << r.err;
    if (c.also != nullptr) {
      EXPECT_NE(r.err.find(c.also), std::string::npos) << c.what << "\n" << r.err;
    }
    EXPECT_EQ(r.err.find("Beginning radio handshake sequence."), std::string::npos) << c.what;
  }
  rmdir(file.c_str());
  EXPECT_EQ(stats().wakes, 0) << "the radio was never woken";
  EXPECT_EQ(radio_memory(), memory_before());
}

TEST_F(RadwriteTest, UnreadableFileIsRefused) {
  // Permissions do not stop root: root runs the program as nobody, who
  // must be able to start it there.
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  // Mode 0 keeps the file in place but lets nobody except root read it, so the message must differ
  // from the one for a missing file.
  ASSERT_EQ(chmod(file.c_str(), 0), 0);
  serve();
  const ProgramRun r = run({"radio.tqp"}, "", 1, {}, true);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Cannot read the personality file. Cannot continue"), std::string::npos)
      << r.err;
  EXPECT_EQ(stats().wakes, 0);
}

TEST_F(RadwriteTest, ReadOnlyFileIsWritten) {
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  serve();
  const ProgramRun r = run({"radio.tqp"});
  EXPECT_NE(r.err.find("written to the radio and verified"), std::string::npos) << r.err;
  EXPECT_EQ(read_text(file),
            std::string(reinterpret_cast<const char*>(personality_bytes(pf)), PERS_SIZE))
      << "the file is never written back";
}

TEST_F(RadwriteTest, PortThatCannotOpenStopsAtOnce) {
  const ProgramRun r = run({"radio.tqp"});  // COM1 names a device that does not exist
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Failed to initialize Comm Port."), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("radwrite: cannot open COM1"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Beginning radio handshake sequence."), std::string::npos);
  // A device given with -p is named as given, not as the COM port it replaced.
  const std::string missing = dir + "/no-such-cable";
  const ProgramRun p = run({"-p", missing, "radio.tqp"});
  EXPECT_NE(p.err.find("radwrite: cannot open " + missing + ": "), std::string::npos) << p.err;
  EXPECT_NE(p.err.find("; nothing written"), std::string::npos) << p.err;
  EXPECT_EQ(p.err.find("COM1"), std::string::npos) << p.err;
}

}  // namespace
