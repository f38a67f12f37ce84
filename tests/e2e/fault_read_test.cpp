// radread against a radio or a port that fails: every run ends within its
// time-outs with the program's messages, sends "G9" only after a whole read,
// puts the device's line settings back, and never creates, truncates or
// replaces the personality file.
#include "tests/e2e/fault_fixture.h"

#include <initializer_list>

#include "data/image.h"
#include "data/personality.h"
#include <cstring>

using namespace fault;

namespace {

// Reply characters: "G2", read twice, takes 8, "G7" 12289 from the 9th on.
constexpr long G7_MIDDLE = 8 + 6000;

enum Outcome {
  KEPT,     // the read failed: the old file (or no file) stays
  WRITTEN,  // the radio was read into the file
};

struct Case {
  const char* what;
  Fault fault;
  bool old_file;  // an older personality file is there (and "Y" replaces it)
  Outcome outcome;
  std::vector<const char*> shown;  // on standard error, in this order
  int ends;                        // "G9" the radio obeyed
  int wakes;                       // -1: any
  const char* revision = nullptr;  // WRITTEN: the software revision the file holds
};

// What radread makes of a factory-fresh RXN System radio on range 1 (byte 0
// = 0x41, no modes), written out by hand: the type and range, the power-up
// beep (byte 14 bit 7 clear), the KO format for all eight mode table entries
// (byte 6 bit 4 clear), the revision; every other byte zero.
std::string factory_file(const char* revision) {
  std::string file(PERS_SIZE, '\0');
  file[11716] = char(0xFF);  // KO Fmt
  file[11748] = 0x10;        // power-up beep
  file[11749] = 1;           // range
  file[11750] = 3;           // type
  std::memcpy(&file[11762], revision, std::strlen(revision));
  return file;
}

class RadreadFault : public ProgramFault {
 protected:
  uint8_t memory[SIM_MEMORY_SIZE];
  void SetUp() override {
    copy_program("radread");
    ASSERT_EQ(sim_factory_memory(memory, 3, 1), 1);
  }
};

TEST_F(RadreadFault, EachFaultEndsCleanly) {
  const char* read_failed = "Read failed. Check Connection.";
  const char* part_way = "radread: the read of the radio failed part way; no file written";
  const char* open_failed = "Failed to initialize Comm Port.";
  const Case cases[] = {
      // A reply broken by one character is read again; the second read is
      // whole and its areas add up.
      {"a character lost in the middle of G7",
       Fault{.drop_at = G7_MIDDLE},
       true,
       WRITTEN,
       {"radread: radio read into radio.pf"},
       1,
       1,
       "10"},
      {"a stray byte in the middle of G7",
       Fault{.noise_at = G7_MIDDLE},
       false,
       WRITTEN,
       {"radread: radio read into radio.pf"},
       1,
       1,
       "10"},
      {"a character that is not hex in the middle of G7",
       Fault{.corrupt_at = G7_MIDDLE},
       true,
       WRITTEN,
       {"radread: radio read into radio.pf"},
       1,
       1,
       "10"},
      {"the last digit of G7 lost",
       Fault{.drop_at = 8 + 12288},
       false,
       WRITTEN,
       {"radread: radio read into radio.pf"},
       1,
       1,
       "10"},
      {"a stall in the middle of G7",
       Fault{.stall_after = G7_MIDDLE},
       false,
       KEPT,
       {read_failed, part_way},
       0,
       1},
      {"unplugged in the middle of G7",
       Fault{.vanish_after = G7_MIDDLE},
       true,
       KEPT,
       {read_failed, part_way},
       0,
       1},
      {"unplugged right after the handshake",
       Fault{.vanish_after = 0},
       true,
       KEPT,
       {read_failed, part_way},
       0,
       1},
      {"a radio that answers only after a pulse",
       Fault{.pulse_only = true},
       true,
       WRITTEN,
       {"radread: radio read into radio.pf"},
       1,
       -1,
       "10"},
      // The revision answer is lost, and with it the rest of that answer:
      // the memory read after it is whole and in place.
      {"a stray byte before the revision answer",
       Fault{.noise_at = 1},
       true,
       WRITTEN,
       {"radread: radio read into radio.pf"},
       1,
       1,
       ""},
      {"port in use by another program",
       Fault{.busy = true},
       true,
       KEPT,
       {open_failed, busy_hint(), "radread: cannot open COM1"},
       0,
       0},
      {"no permission on the device",
       Fault{.forbidden = true},
       false,
       KEPT,
       {open_failed, "permission denied", "radread: cannot open COM1"},
       0,
       0},
      {"a device that is not a serial port",
       Fault{.device = "/dev/null"},
       true,
       KEPT,
       {open_failed, "/dev/null: not a serial device", "radread: cannot open COM1 (/dev/null)"},
       0,
       0},
      {"a directory named as the port",
       Fault{.device = "/tmp"},
       false,
       KEPT,
       {open_failed, "/tmp: cannot be opened", "radread: cannot open COM1 (/tmp)"},
       0,
       0},
  };
  const std::string path = dir / "radio.pf";
  const std::string old_text(PERS_SIZE, 'o');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Fault& f = c.fault;
    serve(memory, f);
    const bool gone = f.vanish_after >= 0;
    termios before{};
    radio.unusual_line_settings(&before);
    unlink(path.c_str());
    if (c.old_file) {
      ASSERT_TRUE(tq_test::write_file(path, old_text));
    }

    const ProgramRun r = run({"radio.pf"}, "Y", f.forbidden);
    ASSERT_NE(r.status, -1) << "still running after " << RUN_LIMIT_MS << " ms\n" << r.err;
    EXPECT_EQ(r.status, c.outcome == WRITTEN ? 0 : 1) << r.err;
    size_t at = 0;
    for (const char* text : c.shown) {
      const size_t found = r.err.find(text, at);
      ASSERT_NE(found, std::string::npos) << '"' << text << "\" in order in\n" << r.err;
      at = found;
    }

    struct stat info {};
    const bool exists = stat(path.c_str(), &info) == 0;
    if (c.outcome == WRITTEN) {
      EXPECT_TRUE(read_text(path) == factory_file(c.revision))
          << "the file holds what the radio holds";
    } else if (c.old_file) {
      EXPECT_EQ(read_text(path), old_text) << "the old file is untouched";
    } else {
      EXPECT_FALSE(exists) << "no file is created";
    }
    const std::vector<std::string> names = leftovers("radread");
    EXPECT_EQ(names, exists ? std::vector<std::string>{"radio.pf"} : std::vector<std::string>{})
        << "no temporary file is left";

    const std::string events = radio_log();
    EXPECT_EQ(count_lines(events, "G9"), c.ends) << events;
    if (c.wakes >= 0) {
      EXPECT_EQ(count_lines(events, "wake"), c.wakes) << events;
    }
    if (gone) {
      EXPECT_NE(events.find("vanish"), std::string::npos) << events;
    } else {
      radio.expect_line_settings(before);
    }
    stop();
  }
}

// With --status the exit status tells the outcome; the outcome line stays.
TEST_F(RadreadFault, StatusTellsEachOutcome) {
  struct StatusCase {
    const char* what;
    Fault fault;
    const char* target;  // the file to read into
    const char* keys;
    int status;
    const char* outcome;
  };
  ASSERT_TRUE(tq_test::write_file(dir / "old.tqp", "old"));
  const StatusCase cases[] = {
      {"read and stored", Fault{}, "radio.tqp", "", 0, "radread: radio read into radio.tqp"},
      {"the old file kept", Fault{}, "old.tqp", "n", 3,
       "radread: old.tqp kept; the radio was not read"},
      {"a silent radio", Fault{.silent = true}, "radio.tqp", "", 4,
       "radread: no answer from the radio"},
      {"the read broke off", Fault{.stall_after = G7_MIDDLE}, "radio.tqp", "", 6,
       "failed part way"},
      {"a file that cannot be created", Fault{}, "no-such-dir/radio.tqp", "", 7,
       "radread: cannot write"},
      {"port in use by another program", Fault{.busy = true}, "radio.tqp", "", 8,
       "radread: cannot open COM1"},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.what);
    unlink((dir / "radio.tqp").c_str());
    serve(memory, c.fault);
    const ProgramRun r = run({"--status", c.target}, c.keys, false);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.outcome), std::string::npos) << r.err;
    stop();
  }
}

}  // namespace
