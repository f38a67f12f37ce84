// radwrite against a radio or a port that fails: every run ends within its
// time-outs with the program's messages, sends "G9" once the radio has been
// written to (whatever the verify found) and never after a failed prepare,
// puts the device's line settings back, and leaves the personality file as
// it was.
#include "tests/e2e/fault_fixture.h"

#include <algorithm>

#include "data/personality.h"

using namespace fault;

namespace {

// Reply characters: "G2", read twice, takes 8, the prepare's "G4" pair
// 2 + 64, read twice, 132, the verify's "G7" 12289 after them.
constexpr long PREPARE_TRACKING = 8 + 2 + 30;
constexpr long VERIFY_MIDDLE = 8 + 2 * (2 + 64) + 6000;
// Read commands of the prepare: the "G4" pair, twice.
constexpr long PREPARE_READS = 4;

enum RadioAfter {
  UNTOUCHED,  // the radio's memory as it was
  WRITTEN,    // the radio holds the new image
  PARTIAL,    // some frames reached the radio, not all
};

struct Case {
  const char* what;
  Fault fault;
  std::vector<const char*> shown;     // on standard error, in this order
  std::vector<const char*> or_shown;  // another order that is as right, when not empty
  RadioAfter radio;
  int frames;  // "G1" frames the radio saw
  int ends;    // "G9" the radio obeyed
};

bool in_order(const std::string& text, const std::vector<const char*>& parts) {
  size_t at = 0;
  for (const char* part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) return false;
  }
  return true;
}

class RadwriteFault : public ProgramFault {
 protected:
  uint8_t memory[SIM_MEMORY_SIZE];
  std::string file;
  std::string content;
  void SetUp() override {
    copy_program("radwrite");
    // A sixteen-key RXN radio on range 1, as the example is made for.
    ASSERT_EQ(sim_factory_memory(memory, 3, 1), 1);
    content = read_text(std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.tqp");
    ASSERT_EQ(content.size(), size_t(PERS_SIZE));
    file = dir / "radio.tqp";
  }
};

TEST_F(RadwriteFault, EachFaultEndsCleanly) {
  const char* read_failed = "Read failed. Check Connection.";
  const char* open_failed = "Failed to initialize Comm Port.";
  // The radio answered the handshake, then its type or tracking read broke.
  const char* not_written =
      "radwrite: radio.tqp: the radio's type and tracking data could not be read; nothing written";
  // The read-back broke: written, but not proved.
  const char* verify_failed = "radwrite: radio.tqp: written, not verified: the read-back failed";
  const char* incomplete =
      "radwrite: radio.tqp: partly written: the line stopped taking frames after frame";
  // The device took every frame and the radio never answered the read-back:
  // nothing proves the frames arrived.
  const char* maybe_partly =
      "radwrite: radio.tqp: may be partly written: the radio stopped answering after the frames "
      "were sent; no backup taken: write the file again";
  const Case cases[] = {
      {"a stall in the tracking read",
       Fault{.stall_after = PREPARE_TRACKING},
       {read_failed, not_written},
       {},
       UNTOUCHED,
       0,
       0},
      {"a stray byte in the type read",
       Fault{.noise_at = 9},
       {read_failed, not_written},
       {},
       UNTOUCHED,
       0,
       0},
      {"unplugged in the tracking read",
       Fault{.vanish_after = PREPARE_TRACKING},
       {read_failed, not_written},
       {},
       UNTOUCHED,
       0,
       0},
      {"unplugged after the tracking read",
       Fault{.vanish_after = 8 + 2 * (2 + 64)},
       {"Writing personality to radio", read_failed, "Verify Failed", maybe_partly},
       {"Writing personality to radio", "Write failed. Check Connection.", incomplete},
       UNTOUCHED,
       0,
       0},
      {"a stall in the middle of the read-back",
       Fault{.stall_after = VERIFY_MIDDLE},
       {"Verifying write", read_failed, "Verify Failed", verify_failed},
       {},
       WRITTEN,
       192,
       1},
      // A read-back broken by one character is read again and proves the write.
      {"a character lost in the read-back",
       Fault{.drop_at = VERIFY_MIDDLE},
       {"Verifying write", "radwrite: radio.tqp: written to the radio and verified"},
       {},
       WRITTEN,
       192,
       1},
      {"a character that is not hex in the read-back",
       Fault{.corrupt_at = VERIFY_MIDDLE},
       {"Verifying write", "radwrite: radio.tqp: written to the radio and verified"},
       {},
       WRITTEN,
       192,
       1},
      // The device takes the frames faster than the radio: they are all
      // handed over before it goes, or the rest of them fails.
      {"unplugged in the middle of the write",
       Fault{.vanish_at_write = 100},
       {"Verifying write", read_failed, "Verify Failed", maybe_partly},
       {"Write failed. Check Connection.", incomplete},
       PARTIAL,
       100,
       0},
      {"unplugged in the read-back",
       Fault{.vanish_after = VERIFY_MIDDLE},
       {read_failed, "Verify Failed", verify_failed},
       {},
       WRITTEN,
       192,
       0},
      // The adapter stalls once the tracking data is read, the port still
      // open: the first frame waits out its time-out; the line is let go
      // when the failure shows, and "G9" still reaches the radio.
      {"a line that stalls before the write, then recovers",
       Fault{.hold_after_reads = PREPARE_READS},
       {"Writing personality to radio", "Write failed. Check Connection.", incomplete},
       {},
       UNTOUCHED,
       0,
       1},
      // Every command waits out its write time-out and the read after it fails.
      {"a line that stops taking characters after the handshake",
       Fault{.hold_from_prompt = 1},
       {read_failed, not_written},
       {},
       UNTOUCHED,
       0,
       0},
      {"port in use by another program",
       Fault{.busy = true},
       {open_failed, busy_hint(), "radwrite: cannot open COM1"},
       {},
       UNTOUCHED,
       0,
       0},
      {"no permission on the device",
       Fault{.forbidden = true},
       {open_failed, "permission denied", "radwrite: cannot open COM1"},
       {},
       UNTOUCHED,
       0,
       0},
  };
  const std::string before_memory(reinterpret_cast<const char*>(memory), SIM_MEMORY_SIZE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Fault& f = c.fault;
    ASSERT_TRUE(tq_test::write_file(file, content));
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    const timespec old_time[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old_time, 0), 0);
    serve(memory, f);
    const bool gone = f.vanish_after >= 0 || f.vanish_at_write > 0;
    termios before{};
    radio.unusual_line_settings(&before);

    // The faults are placed in the stated flow's replies: no backup read first.
    bool released = false;
    const ProgramRun r =
        run({"--no-backup", "radio.tqp"}, "", f.forbidden, [&](const std::string& err) {
          if (f.hold_after_reads > 0 && !released &&
              err.find("Write failed. Check Connection.") != std::string::npos) {
            sim_server_release(&radio.server());
            released = true;
          }
        });
    ASSERT_NE(r.status, -1) << "still running after " << RUN_LIMIT_MS << " ms\n" << r.err;
    EXPECT_EQ(r.status, 1) << "radwrite always ends with 1";
    const bool first = in_order(r.err, c.shown);
    EXPECT_TRUE(first || (!c.or_shown.empty() && in_order(r.err, c.or_shown))) << r.err;

    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(read_text(file), content) << "the personality file is never written";
    EXPECT_EQ(info.st_mtim.tv_sec, old_time[1].tv_sec);
    EXPECT_EQ(leftovers("radwrite"), std::vector<std::string>{"radio.tqp"});

    const std::string events = radio_log();
    EXPECT_EQ(count_lines(events, "G9"), c.ends) << events;
    if (f.hold_after_reads > 0) {
      EXPECT_LT(events.find("release"), events.find("G9"))
          << "G9 got through once the line was let go";
    }
    int frames = 0;
    for (size_t p = events.find("G1 "); p != std::string::npos; p = events.find("\nG1 ", p + 1))
      ++frames;
    EXPECT_EQ(frames, c.frames);
    const std::string now = radio_memory();
    if (c.radio == UNTOUCHED) {
      EXPECT_EQ(now, before_memory) << "the radio is untouched";
    } else {
      EXPECT_NE(now, before_memory);
    }
    if (c.radio == PARTIAL) {
      // The frames before the one it vanished on are in; nothing after.
      EXPECT_EQ(now.substr(99 * 32), before_memory.substr(99 * 32));
    }
    if (gone) {
      EXPECT_NE(events.find("vanish"), std::string::npos) << events;
      EXPECT_EQ(after_vanish(events), "") << "nothing reaches a radio that is gone";
    } else {
      radio.expect_line_settings(before);
    }
    stop();
  }
}

// With --status the exit status tells the outcome; the outcome line stays.
TEST_F(RadwriteFault, StatusTellsEachOutcome) {
  struct StatusCase {
    const char* what;
    Fault fault;
    int type;                   // the radio's type (the file is for type 3)
    std::vector<int> statuses;  // what may come (a vanished device: where the write stood)
    const char* outcome;
  };
  const StatusCase cases[] = {
      {"written and verified", Fault{}, 3, {0}, "written to the radio and verified"},
      {"a radio of another type, not overwritten",
       Fault{},
       1,
       {3},
       "refused: the radio is of another type"},
      {"a silent radio", Fault{.silent = true}, 3, {4}, "no answer from the radio"},
      // Frame 1, the option header, always differs from a factory radio.
      {"a frame the radio did not store", Fault{.drop_write = 1}, 3, {5}, "verify failed"},
      {"a stall in the read-back",
       Fault{.stall_after = VERIFY_MIDDLE},
       3,
       {10},
       "written, not verified"},
      // Partly written, or, when the device took every frame, may be partly
      // written (6 either way): nothing proves the frames arrived.
      {"unplugged in the middle of the write",
       Fault{.vanish_at_write = 100},
       3,
       {6},
       "partly written"},
      {"the tracking read broke off",
       Fault{.stall_after = PREPARE_TRACKING},
       3,
       {6},
       "the radio's type and tracking data could not be read"},
      {"port in use by another program", Fault{.busy = true}, 3, {8}, "cannot open COM1"},
  };
  ASSERT_TRUE(tq_test::write_file(file, content));
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(sim_factory_memory(memory, c.type, 1), 1);
    serve(memory, c.fault);
    // Reply positions count from the prepare: no backup read before it.
    const ProgramRun r = run({"--status", "--no-backup", "radio.tqp"}, "n", false);
    EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), r.status), c.statuses.end())
        << "status " << r.status << "\n"
        << r.err;
    EXPECT_NE(r.err.find(c.outcome), std::string::npos) << r.err;
    stop();
  }
  // A file that is not there: nothing is opened.
  const ProgramRun r = run({"--status", "missing.tqp"}, "", false);
  EXPECT_EQ(r.status, 7) << r.err;
}

}  // namespace
