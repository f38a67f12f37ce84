// radfleet with one of three cables on a radio or a port that fails: that
// cable gets over what can be got over (a reply broken once is read again)
// or ends within its time-outs as a failure of its own, named with its
// device, while the other two are programmed and verified; every device's
// line settings are put back and nothing reaches a radio that is gone.
#include "tests/e2e/fault_fixture.h"

#include <algorithm>
#include <memory>

#include "data/image.h"
#include "data/personality.h"

using namespace fault;

namespace {

// The cable's line of a radio programmed and verified, however many of its
// frames were written.
bool programmed(const std::string& err, const std::string& device) {
  for (const std::string& line : tq_test::lines_of(err))
    if (line.rfind("radfleet: " + device + ": programmed and verified", 0) == 0) return true;
  return false;
}

constexpr long IN_THE_FIRST_READ = 3000;  // reply characters: the backup's whole read

enum RadioAfter {
  PROGRAMMED,  // the fault was got over: the radio holds its row, verified
  UNTOUCHED,   // the radio's memory as it was
  PARTIAL,     // some frames reached the radio, not all
};

struct Case {
  const char* what;
  Fault fault;
  std::vector<const char*> reasons;  // one of them in the failing cable's lines (when it fails)
  RadioAfter radio;
};

class RadfleetFault : public ProgramFault {
 protected:
  std::vector<std::unique_ptr<tq_test::SimRadio>> others;  // the two healthy cables
  int runs = 0;

  void SetUp() override {
    copy_program("radfleet");
    // nobody reads the plan and the table and keeps backups here.
    ASSERT_TRUE(tq_test::write_file(
        dir / "plan.tqp", read_text(std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.tqp")));
    ASSERT_TRUE(tq_test::write_file(dir / "fleet.csv",
                                    "radio_serial,ko_star_id\nSN-1,1\nSN-2,2\nSN-3,3\n"));
    for (const char* name : {"plan.tqp", "fleet.csv"})
      ASSERT_EQ(chmod((dir / name).c_str(), 0644), 0);
  }

  static void radio_memory_of(const char* serial, uint8_t* memory) {
    // A sixteen-key RXN radio on range 1, as the example plan is made for.
    ASSERT_EQ(sim_factory_memory(memory, 3, 1), 1);
    std::memcpy(memory + IMAGE_SERIAL_NUMBER, serial, std::strlen(serial));
    image_seal_all(*reinterpret_cast<RadioImage*>(memory));
  }

  void serve_others(bool for_nobody) {
    others.clear();
    for (const char* serial : {"SN-1", "SN-3"}) {
      uint8_t memory[SIM_MEMORY_SIZE];
      radio_memory_of(serial, memory);
      SimOptions options;
      sim_default_options(&options);
      options.baud = 0;
      others.push_back(std::make_unique<tq_test::SimRadio>());
      ASSERT_TRUE(others.back()->start(options, memory));
      if (for_nobody) {
        ASSERT_EQ(chmod(others.back()->device(), 0666), 0);
      }
    }
  }

  // radfleet with the faulty cable between the others and a new backup
  // folder that nobody may write in too; `full`: every radio gets all its
  // frames (--full).
  ProgramRun fleet(bool unprivileged, bool full) {
    const std::string backups = dir / ("backups-" + std::to_string(++runs));
    EXPECT_EQ(mkdir(backups.c_str(), 0777), 0);
    EXPECT_EQ(chmod(backups.c_str(), 0777), 0);
    std::vector<std::string> args = {"--backup-dir", backups, "--port", others[0]->device(),
                                     "--port", radio.device(), "--port", others[1]->device(),
                                     "plan.tqp", "fleet.csv"};
    if (full) args.insert(args.begin(), "--full");
    return tq_test::run_program({.program = program,
                                 .args = args,
                                 .dir = dir.path(),
                                 .unset = {"TQ_COM", "TQ_PST"},
                                 .unprivileged = unprivileged});
  }
};

TEST_F(RadfleetFault, ACableThatFailsIsItsOwnFailureAndTheOthersFinish) {
  const Case cases[] = {
      {"a silent radio", Fault{.silent = true}, {"no answer from the radio"}, UNTOUCHED},
      {"a stall in the first read",
       Fault{.stall_after = IN_THE_FIRST_READ},
       {"the read of the radio failed part way"},
       UNTOUCHED},
      // A reply broken once is read again.
      {"a character corrupted in the first read",
       Fault{.corrupt_at = IN_THE_FIRST_READ},
       {},
       PROGRAMMED},
      {"a stray byte in the first reply", Fault{.noise_at = 9}, {}, PROGRAMMED},
      {"a noisy line that alters every reply",
       Fault{.alter_each = 100},
       {"the line corrupts data"},
       UNTOUCHED},
      {"unplugged in the first read",
       Fault{.vanish_after = IN_THE_FIRST_READ},
       {"the read of the radio failed part way"},
       UNTOUCHED},
      // The device takes the frames faster than the radio: they are all
      // handed over before it goes, or the rest of them fails.
      {"unplugged in the middle of the write",
       Fault{.vanish_at_write = 100},
       {"partly written: the line stopped taking frames",
        "may be partly written: the radio stopped answering after the frames were sent"},
       PARTIAL},
      {"port in use by another program",
       Fault{.busy = true},
       {"cannot open", "port in use by another program"},
       UNTOUCHED},
      {"no permission on the device",
       Fault{.forbidden = true},
       {"cannot open", "permission denied"},
       UNTOUCHED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Fault& f = c.fault;
    uint8_t memory[SIM_MEMORY_SIZE];
    radio_memory_of("SN-2", memory);
    const std::string before_memory(reinterpret_cast<const char*>(memory), SIM_MEMORY_SIZE);
    const bool as_nobody = f.forbidden && geteuid() == 0;
    serve(memory, f);
    serve_others(as_nobody);
    termios before{}, before_others[2]{};
    radio.unusual_line_settings(&before);
    for (int i = 0; i < 2; i++) others[i]->unusual_line_settings(&before_others[i]);

    // A radio that vanishes at a frame gets them all, so that frame is one.
    const ProgramRun r = fleet(as_nobody, f.vanish_at_write > 0);
    ASSERT_NE(r.status, -1) << "still running after " << RUN_LIMIT_MS << " ms\n" << r.err;
    const bool fails = c.radio != PROGRAMMED;
    EXPECT_EQ(r.status, fails ? 1 : 0) << r.err;
    EXPECT_GT(count_lines(r.err, fails ? "radfleet: 3 radios: 2 programmed and verified, 0 refused, 1 failed"
                                       : "radfleet: 3 radios: 3 programmed and verified, 0 refused, 0 failed"),
              0)
        << r.err;
    // The failing cable's lines (its event and the summary's) say why, and
    // either that the radio is untouched or which backup restores it.
    const std::string named = "radfleet: " + std::string(radio.device());
    int found = 0;
    for (const std::string& line : tq_test::lines_of(r.err)) {
      if (line.rfind(named, 0) != 0 || line.find(": failed: ") == std::string::npos) continue;
      ++found;
      EXPECT_TRUE(std::any_of(c.reasons.begin(), c.reasons.end(), [&](const char* reason) {
        return line.find(reason) != std::string::npos;
      })) << line;
      if (c.radio == UNTOUCHED) {
        EXPECT_NE(line.find("; untouched"), std::string::npos) << line;
      } else {
        const size_t at = line.find(": restore from ");
        ASSERT_NE(at, std::string::npos) << line;
        EXPECT_EQ(read_text(line.substr(at + 15)), before_memory) << "the backup is the memory before";
      }
    }
    EXPECT_EQ(found, fails ? 2 : 0) << "its event and its summary line name a failing cable\n"
                                    << r.err;
    if (!fails) {
      EXPECT_TRUE(programmed(r.err, radio.device())) << r.err;
    }
    for (int i = 0; i < 2; i++) {
      EXPECT_TRUE(programmed(r.err, others[i]->device())) << r.err;
      others[i]->expect_line_settings(before_others[i]);
    }

    const std::string events = radio_log();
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
    if (f.vanish_after >= 0 || f.vanish_at_write > 0) {
      EXPECT_NE(events.find("vanish"), std::string::npos) << events;
      EXPECT_EQ(after_vanish(events), "") << "nothing reaches a radio that is gone";
    } else {
      radio.expect_line_settings(before);
    }
    others.clear();
    stop();
  }
}

}  // namespace
