// radfleet as a shop runs it, against several simulated radios on
// pseudo-terminals at once (unpaced: the timing is the benchmark's).
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/image.h"
#include "data/personality.h"
#include "fleet/assign.h"
#include "sim/sim.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_radio.h"
#include "text/text.h"
#include "writer/build.h"

namespace {

using tq_test::lines_of;
using tq_test::ProgramRun;
using tq_test::read_text;

// The serial field has a fixed width, and a serial that fills it leaves no room for a terminator.
// strnlen stops at the first zero byte or at the end of the field, whichever comes first, so the
// next field is not read.
std::string serial_of(const uint8_t* memory) {
  const char* field = reinterpret_cast<const char*>(memory + IMAGE_SERIAL_NUMBER);
  return std::string(field, strnlen(field, IMAGE_SERIAL_NUMBER_SIZE));
}

// The radio holds the ID in both its forms.
bool holds_ko_star_id(const uint8_t* memory, unsigned id) {
  uint8_t form0[IMAGE_KOSTAR_WORD_SIZE], form1[IMAGE_KOSTAR_WORD_SIZE];
  build_ko_star_word(id, 0, form0);
  build_ko_star_word(id, 1, form1);
  return std::memcmp(memory + IMAGE_KOSTAR_ID_FORM0, form0, sizeof form0) == 0 &&
         std::memcmp(memory + IMAGE_KOSTAR_ID_FORM1, form1, sizeof form1) == 0;
}

// What a test asks of one simulated radio. Tests fill it by position, so the order of the fields
// matters: {"SN-2", 3, held_at_write} has to repeat the type to reach adjust, and a plain {"SN-1"}
// is a radio that fits the example plan.
struct Radio {
  std::string serial;
  int type = 3;  // a 16-key RXN radio on range 1, as the example plan is made for
  void (*adjust)(SimOptions&) = nullptr;
  int range = 1;
};

// A fleet run in a directory of its own: serve() starts the radios, fleet() runs the program
// against them, and the remaining helpers read back memory, history and backups. The members
// depend on their order: dir is made from tmp and backups from dir, and on the way out the radios
// are destroyed before the directory.
class FleetTest : public ::testing::Test {
 protected:
  tq_test::TempDir tmp{"fleet_e2e.", "/tmp"};
  const std::string dir = tmp.path();
  const std::string backups = dir + "/backups";
  const std::string plan = std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.tqp";
  std::vector<std::unique_ptr<tq_test::SimRadio>> radios;
  std::vector<std::vector<uint8_t>> before;  // each radio's memory at the start

  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    for (const char* name : {"radfleet", "radhistory"})
      ASSERT_TRUE(tq_test::copy_program(name, dir + "/" + name));
  }

  // Replaces the radios of an earlier call, so one test can serve several sets in turn. radios[i]
  // and before[i] are filled in the same pass and describe the same radio, which memory_of() and
  // expected_image() count on.
  void serve(const std::vector<Radio>& wanted) {
    for (auto& radio : radios) radio->stop();
    radios.clear();
    before.clear();
    for (const Radio& r : wanted) {
      std::vector<uint8_t> memory(SIM_MEMORY_SIZE);
      ASSERT_EQ(sim_factory_memory(memory.data(), r.type, r.range), 1);
      // Only the characters are copied, without a terminator. The rest of the field keeps what the
      // factory memory had there, and the serial must fit the field.
      std::memcpy(memory.data() + IMAGE_SERIAL_NUMBER, r.serial.data(), r.serial.size());
      // Sealed after the serial is patched in, so that the seal is made over the bytes the radio
      // will really hold.
      image_seal_all(*reinterpret_cast<RadioImage*>(memory.data()));
      SimOptions options;
      sim_default_options(&options);
      // Zero turns the pacing off. adjust runs after this and can therefore override any option
      // set here.
      options.baud = 0;
      if (r.adjust != nullptr) r.adjust(options);
      radios.push_back(std::make_unique<tq_test::SimRadio>());
      ASSERT_TRUE(radios.back()->start(options, memory.data()));
      before.push_back(memory);
    }
  }

  // radfleet with a --port for every radio (`ports`), else the table's.
  ProgramRun fleet(const std::string& csv, std::vector<std::string> args = {}, bool ports = true) {
    // The table goes into the directory the program runs in and is passed by its bare name, which
    // is why the expected messages begin with "fleet.csv:".
    EXPECT_TRUE(tq_test::write_file(dir + "/fleet.csv", csv));
    tq_test::Launch launch;
    launch.program = dir + "/radfleet";
    // The final order is --backup-dir, the caller's own arguments, one --port for each served
    // radio, then the plan and the table. A --port passed by a test thus comes before those of the
    // served radios.
    args.insert(args.begin(), {"--backup-dir", backups});
    if (ports)
      for (auto& radio : radios) args.insert(args.end(), {"--port", radio->device()});
    args.insert(args.end(), {plan, "fleet.csv"});
    launch.args = args;
    launch.dir = dir;
    // Taken out of the environment so that settings of whoever runs the tests do not reach
    // radfleet.
    launch.unset = {"TQ_COM", "TQ_PST"};
    return tq_test::run_program(launch);
  }

  // A fresh copy of what radio i holds now. The index counts from 0 in the order given to serve(),
  // while the messages of the tests count radios from 1.
  std::vector<uint8_t> memory_of(size_t i) {
    std::vector<uint8_t> now(SIM_MEMORY_SIZE);
    radios[i]->stats(now.data());
    return now;
  }

  // What radfleet must have written into radio i for its row: the plan with
  // the row's values around the radio's type byte and tracking data.
  std::vector<uint8_t> expected_image(size_t i, const std::string& csv, size_t row) {
    PersonalityFile pf;
    PersonalitySource source;
    EXPECT_TRUE(personality_source_load(plan.c_str(), pf, source));
    AssignmentSet set;
    std::vector<std::string> errors;
    EXPECT_TRUE(assignments_read(csv.data(), csv.size(), &set, &errors));
    PersonalityFile made;
    std::string error;
    // The radio's old serial goes in with the row, for a row that leaves its serial cell empty:
    // OLD-3 is expected to keep its text that way.
    EXPECT_TRUE(assignment_apply(pf, set, set.rows[row], before[i].data() + IMAGE_SERIAL_NUMBER,
                                 &made, &error));
    RadioImage image;
    // Starting from zeros, only the type byte and the tracking data come from the radio. Any other
    // old content that survived in the radio would show up as a difference.
    std::memset(&image, 0, sizeof image);
    image.bytes[IMAGE_TYPE_RANGE] = before[i][IMAGE_TYPE_RANGE];
    std::memcpy(image.bytes + IMAGE_TRACKING, before[i].data() + IMAGE_TRACKING,
                IMAGE_TRACKING_SIZE);
    BuildContext ctx;
    EXPECT_TRUE(build_image(made, image, 0, ctx));
    // Callers compare this with the whole of memory_of(), and vectors of different length are
    // unequal, so IMAGE_SIZE has to match SIM_MEMORY_SIZE.
    return std::vector<uint8_t>(image.bytes, image.bytes + IMAGE_SIZE);
  }

  // Tests take the number of lines as the number of recorded runs. Standard error is merged in, so
  // a complaint from radhistory changes the count and appears among the lines.
  std::vector<std::string> history() {
    return lines_of(tq_test::shell(tq_test::shell_quote(dir + "/radhistory") + " --backup-dir " +
                                   tq_test::shell_quote(backups) + " 2>&1"));
  }

  // Paths come out relative to the backup directory with "./" in front, which is why users match
  // on "./" and cut two characters with substr(2). If the directory does not exist, cd fails, find
  // is not run and the list is empty.
  std::vector<std::string> backup_files() {
    return lines_of(tq_test::shell("cd " + tq_test::shell_quote(backups) +
                                   " 2>/dev/null && find . -name '*.img' | sort"));
  }
};

// Adds the program's prefix, so tests quote only the message. One occurrence is enough; repeats
// are not counted against it.
bool said(const ProgramRun& r, const std::string& line) {
  return tq_test::count_lines(r.err, "radfleet: " + line) > 0;
}

TEST_F(FleetTest, FourRadiosAtOnceEachWithItsOwnIdentity) {
  serve({{"OLD-1"}, {"OLD-2"}, {"OLD-3"}, {"OLD-4"}});
  // Rows in another order than the cables; radio 3 keeps its serial text.
  const std::string csv =
      "radio_serial;serial;ko_star_id;radio_text_1\n"
      "OLD-4;FLEET-04;404;Unit 4\nOLD-2;FLEET-02;202;\"Unit 2; \"\"north\"\"\"\n"
      "OLD-1;FLEET-01;101;Unit 1\nOLD-3;;303;Unit 3\n";
  const ProgramRun r = fleet(csv);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(said(r, "4 radios: 4 programmed and verified, 0 refused, 0 failed")) << r.err;
  const struct {
    const char* serial;
    unsigned id;
    size_t row;
  } want[] = {{"FLEET-01", 101, 2}, {"FLEET-02", 202, 1}, {"OLD-3", 303, 3}, {"FLEET-04", 404, 0}};
  for (size_t i = 0; i < 4; i++) {
    const std::vector<uint8_t> now = memory_of(i);
    EXPECT_EQ(serial_of(now.data()), want[i].serial) << "radio " << i + 1;
    EXPECT_TRUE(holds_ko_star_id(now.data(), want[i].id)) << "radio " << i + 1;
    EXPECT_TRUE(now == expected_image(i, csv, want[i].row))
        << "radio " << i + 1 << " holds the plan with its row";
    // Line mode: one line per event, ending in the cable's outcome, which
    // says how many frames the radio took.
    EXPECT_TRUE(said(r, std::string(radios[i]->device()) + ": programmed and verified (" +
                            std::to_string(radios[i]->stats().writes) +
                            " of 192 frames written and read back)"))
        << r.err;
  }
  const std::vector<std::string> rows = history();
  EXPECT_EQ(rows.size(), 4u) << r.err;
  // Each row names the plan and the line of the table it was written with.
  const std::string shown =
      tq_test::shell(tq_test::shell_quote(dir + "/radhistory") + " --backup-dir " +
                     tq_test::shell_quote(backups) + " --show 1 2>&1");
  EXPECT_NE(shown.find(plan + " with line "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" of " + dir + "/fleet.csv"), std::string::npos) << shown;
  std::string shown_all;
  for (int id = 1; id <= 4; id++)
    shown_all += tq_test::shell(tq_test::shell_quote(dir + "/radhistory") + " --backup-dir " +
                                tq_test::shell_quote(backups) + " --show " + std::to_string(id));
  const std::vector<std::string> kept = backup_files();
  ASSERT_EQ(kept.size(), 4u) << r.err;
  for (size_t i = 0; i < 4; i++) {
    const std::string name = "./OLD-" + std::to_string(i + 1) + "/";
    bool found = false;
    for (const std::string& file : kept)
      if (file.rfind(name, 0) == 0) {
        found = true;
        const std::string bytes = read_text(backups + "/" + file.substr(2));
        EXPECT_TRUE(bytes == std::string(before[i].begin(), before[i].end()))
            << file << " is the memory before";
        // Beside it, the radio's own personality: what only a file holds
        // (the radio text) is kept.
        PersonalityFile own;
        const std::string tqp = backups + "/" + file.substr(2, file.size() - 6) + ".tqp";
        ASSERT_TRUE(personality_load(tqp.c_str(), own)) << tqp;
        char text[64];
        personality_text(own, pf_radio_text_line(1), text);
        EXPECT_EQ(std::string(text).rfind("Unit " + std::to_string(i + 1), 0), 0u) << text;
        EXPECT_NE(shown_all.find(tqp), std::string::npos) << shown_all;
      }
    EXPECT_TRUE(found) << name << " in " << kept.size() << " backups";
  }
}

TEST_F(FleetTest, BadAssignmentsSayWhyAndWhichRadiosAreLeftUntouched) {
  struct Case {
    const char* what;
    std::string csv;
    int status;
    std::string message;  // a line of standard error, after "radfleet: "; DEV1/DEV2 the devices
    std::vector<bool> touched;  // radio 1, radio 2
    int second_type = 3;
    int second_range = 1;
  } cases[] = {
      {"missing key",
       "radio_serial,port,ko_star_id\nSN-1,,1\n,,2\n",
       3,
       "fleet.csv: line 3: no radio_serial and no port: the row names no radio",
       {false, false}},
      {"duplicate KO Star ID",
       "radio_serial,ko_star_id\nSN-1,9\nSN-2,9\n",
       3,
       "fleet.csv: line 3: ko_star_id 9 is given on line 2 too",
       {false, false}},
      {"ID out of range",
       "radio_serial,ko_star_id\nSN-1,1\nSN-2,20000\n",
       3,
       "fleet.csv: line 3: ko_star_id: kostar.id = \"20000\" is not allowed (0 to 16383)",
       {false, false}},
      {"CSV syntax error",
       "radio_serial,ko_star_id\nSN-1,1\nSN-2,2\"\n",
       3,
       "fleet.csv: line 3: a quote out of place (a quoted cell must begin and end with \", and a \" inside it "
       "is written \"\")",
       {false, false}},
      {"a row for no radio",
       "radio_serial,ko_star_id\nSN-1,1\nSN-9,9\nSN-2,2\n",
       0,
       "not used: line 3: no radio fits it (radio_serial SN-9)",
       {true, true}},
      {"a radio for no row",
       "radio_serial,ko_star_id\nSN-1,1\n",
       1,
       "DEV2 (serial \"SN-2\"): refused: no assignment row for serial \"SN-2\" on DEV2; untouched",
       {true, false}},
      {"a radio of another type",
       "radio_serial,ko_star_id\nSN-1,1\nSN-2,2\n",
       1,
       "DEV2 (serial \"SN-2\"): refused: the radio is of another type (the radio: LOM System (16 Key), "
       "150 - 174 MHz; the plan: RXN System (16 Key), 150 - 174 MHz); untouched",
       {true, false},
       1},
      {"a radio on another range",
       "radio_serial,ko_star_id\nSN-1,1\nSN-2,2\n",
       1,
       "DEV2 (serial \"SN-2\"): refused: the radio is on another frequency range (the radio: RXN System (16 Key), "
       "136 - 160 MHz; the plan: RXN System (16 Key), 150 - 174 MHz); untouched",
       {true, false},
       3,
       0},
  };
  for (const Case& c : cases) {
    serve({{"SN-1"}, {"SN-2", c.second_type, nullptr, c.second_range}});
    const ProgramRun r = fleet(c.csv);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    std::string message = c.message;
    for (const auto& [name, device] : {std::pair{std::string("DEV1"), radios[0]->device()},
                                       std::pair{std::string("DEV2"), radios[1]->device()}})
      for (size_t at; (at = message.find(name)) != std::string::npos;)
        message.replace(at, name.size(), device);
    EXPECT_TRUE(said(r, message)) << c.what << ": no line\n  radfleet: " << message << "\nin\n"
                                  << r.err;
    for (size_t i = 0; i < 2; i++) {
      const bool changed = memory_of(i) != before[i];
      EXPECT_EQ(changed, c.touched[i]) << c.what << ": radio " << i + 1;
      if (!c.touched[i] && c.status == 3) {
        EXPECT_EQ(radios[i]->stats().wakes, 0) << c.what << ": a refused table wakes no radio";
      } else {
        // Awake from its read on, a radio refused or written leaves
        // programming mode once.
        EXPECT_EQ(radios[i]->stats().ends, 1) << c.what << ": radio " << i + 1;
      }
    }
  }
}

// The line takes nothing more once the backup read is answered, until the
// test lets it go: a whole write (--full, whose first frame follows that
// read under the same handshake) that stays under way.
constexpr long BACKUP_READ = 1;
void held_at_write(SimOptions& o) { o.hold_after_reads = BACKUP_READ; }

// The backup of the radio with `serial` among the files under `backups`.
std::string backup_of(const std::vector<std::string>& kept, const std::string& backups,
                      const std::string& serial) {
  // Returns the first match, with "./" replaced by the backup directory. An empty string means no
  // backup, so callers assert on it before they search for the path in a message.
  for (const std::string& file : kept)
    if (file.rfind("./" + serial + "/", 0) == 0) return backups + "/" + file.substr(2);
  return "";
}

TEST_F(FleetTest, ARadioThatDiesMidWriteLeavesTheOthersToFinish) {
  // Its line stops taking characters once the write has begun and is never
  // let go, as a cable pulled out of its adapter.
  serve({{"SN-1"}, {"SN-2", 3, held_at_write}, {"SN-3"}});
  const ProgramRun r = fleet("radio_serial,ko_star_id\nSN-1,1\nSN-2,2\nSN-3,3\n", {"--full"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(said(r, "3 radios: 2 programmed and verified, 0 refused, 1 failed")) << r.err;
  for (size_t i : {0u, 2u})
    EXPECT_TRUE(holds_ko_star_id(memory_of(i).data(), unsigned(i + 1))) << i;
  const std::string backup = backup_of(backup_files(), backups, "SN-2");
  ASSERT_FALSE(backup.empty()) << r.err;
  const std::string named =
      "radfleet: " + std::string(radios[1]->device()) +
      " (serial \"SN-2\"): failed: partly written: the line stopped taking frames after frame ";
  bool found = false;
  for (const std::string& line : lines_of(r.err))
    if (line.rfind(named, 0) == 0) {
      found = true;
      EXPECT_NE(line.find(" of 192: restore from " + backup), std::string::npos) << line;
    }
  EXPECT_TRUE(found) << "the summary names the radio and its backup\n" << r.err;
  EXPECT_EQ(history().size(), 3u);
}

// Two radios whose lines stop taking frames once their writes have begun,
// and radfleet on both, interrupted once both writes are under way.
class HeldFleetTest : public FleetTest {
 protected:
  tq_test::Launch two_held_writes() {
    serve({{"SN-1", 3, held_at_write}, {"SN-2", 3, held_at_write}});
    EXPECT_TRUE(
        tq_test::write_file(dir + "/fleet.csv", "radio_serial,ko_star_id\nSN-1,1\nSN-2,2\n"));
    tq_test::Launch launch;
    launch.program = dir + "/radfleet";
    launch.args = {"--full", "--backup-dir",      backups, "--port",   radios[0]->device(),
                   "--port", radios[1]->device(), plan,    "fleet.csv"};
    launch.dir = dir;
    launch.unset = {"TQ_COM", "TQ_PST"};
    launch.interrupt_when = [this](const std::string& err) {
      for (auto& radio : radios)
        if (err.find(radio->device() + std::string(": writing\n")) == std::string::npos)
          return false;
      return true;
    };
    return launch;
  }
};

TEST_F(HeldFleetTest, CtrlCStopsEveryWriteBetweenFramesAndNamesTheBackups) {
  // Ctrl-C once both writes are under way; the lines let go once it is seen.
  tq_test::Launch launch = two_held_writes();
  bool released = false;
  launch.watch = [&](const std::string& err) {
    if (released || err.find("stopping every cable") == std::string::npos) return;
    for (auto& radio : radios) sim_server_release(&radio->server());
    released = true;
  };
  const ProgramRun r = tq_test::run_program(launch);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(said(r, "stopping every cable at a safe point (Ctrl-C again ends at once)")) << r.err;
  const std::vector<std::string> kept = backup_files();
  for (size_t i = 0; i < 2; i++) {
    const std::string serial = "SN-" + std::to_string(i + 1);
    const std::string backup = backup_of(kept, backups, serial);
    ASSERT_FALSE(backup.empty()) << r.err;
    // Each radio stopped on its own frame: the line that names it.
    const std::string named = "radfleet: " + std::string(radios[i]->device()) + " (serial \"" +
                              serial +
                              "\"): failed: partly written: stopped by Ctrl-C after frame ";
    bool found = false;
    for (const std::string& line : lines_of(r.err))
      if (line.rfind(named, 0) == 0) {
        found = true;
        EXPECT_NE(line.find(" of 192: restore from " + backup), std::string::npos) << line;
        const int frames = std::atoi(line.c_str() + named.size());
        EXPECT_GT(frames, 0) << line;
        EXPECT_LT(frames, 192) << line;
        EXPECT_EQ(radios[i]->stats().writes, frames) << "the frame being sent was the last";
      }
    EXPECT_TRUE(found) << named << "\n" << r.err;
  }
  EXPECT_EQ(history().size(), 2u) << "a row each, the partly written state with its backup";
}

TEST_F(HeldFleetTest, AKilledRunLeavesARowForEveryRadioWhoseWriteHadBegun) {
  // Both writes begin in the same second of one process; killed then, the
  // run adds no row of its own: each radio's pending row must survive.
  tq_test::Launch launch = two_held_writes();
  launch.interrupt_signal = SIGKILL;
  const ProgramRun r = tq_test::run_program(launch);
  EXPECT_EQ(r.status, 128 + SIGKILL) << r.err;
  const std::vector<std::string> rows = history();
  ASSERT_EQ(rows.size(), 2u) << r.err;
  const std::vector<std::string> kept = backup_files();
  for (const std::string serial : {"SN-1", "SN-2"}) {
    const std::string backup = backup_of(kept, backups, serial);
    ASSERT_FALSE(backup.empty()) << serial;
    int named = 0;
    for (const std::string& row : rows) {
      if (row.find("\t" + serial + "\t") == std::string::npos) continue;
      ++named;
      const std::string shown = tq_test::shell(tq_test::shell_quote(dir + "/radhistory") +
                                               " --backup-dir " + tq_test::shell_quote(backups) +
                                               " --show " + row.substr(0, row.find('\t')));
      EXPECT_NE(shown.find("may be partly written: restore from " + backup), std::string::npos)
          << shown;
    }
    EXPECT_EQ(named, 1) << serial << "\n" << rows[0] << "\n" << rows[1];
  }
}

// Twenty cables writing at once (each with its backup saved and a pending
// row kept; more than the sixteen places the clean-up list once had) and a
// second Ctrl-C that ends the program in the middle of the writes: the
// clean-up of the signal puts every device's line settings back, however
// many cables there are.
TEST_F(FleetTest, ASecondCtrlCRestoresEveryCableOfTwenty) {
  constexpr size_t CABLES = 20;
  std::vector<Radio> wanted;
  std::string csv = "radio_serial,ko_star_id\n";
  for (size_t i = 0; i < CABLES; i++) {
    wanted.push_back({"SN-" + std::to_string(i + 1), 3, held_at_write});
    csv += "SN-" + std::to_string(i + 1) + "," + std::to_string(i + 1) + "\n";
  }
  serve(wanted);
  std::vector<termios> settings(CABLES);
  for (size_t i = 0; i < CABLES; i++) radios[i]->unusual_line_settings(&settings[i]);
  EXPECT_TRUE(tq_test::write_file(dir + "/fleet.csv", csv));
  tq_test::Launch launch;
  launch.program = dir + "/radfleet";
  launch.args = {"--full", "--backup-dir", backups};
  for (auto& radio : radios) launch.args.insert(launch.args.end(), {"--port", radio->device()});
  launch.args.insert(launch.args.end(), {plan, "fleet.csv"});
  launch.dir = dir;
  launch.unset = {"TQ_COM", "TQ_PST"};
  launch.interrupt_when = [&](const std::string& err) {
    for (auto& radio : radios)
      if (err.find(radio->device() + std::string(": writing\n")) == std::string::npos) return false;
    return true;
  };
  launch.interrupt_again_on = "stopping every cable";
  const ProgramRun r = tq_test::run_program(launch);
  EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
  for (size_t i = 0; i < CABLES; i++) {
    SCOPED_TRACE("cable " + std::to_string(i + 1));
    radios[i]->expect_line_settings(settings[i]);
  }
}

// The delivery sheet: one line per cable, a radio refused among them, each
// with what it held before and holds now; a serial that a spreadsheet would
// take for a formula stays text.
TEST_F(FleetTest, DeliverySheetHasALinePerRadioFromWhatEachCableKnows) {
  serve({{"OLD-1"}, {"OLD-2", 3, nullptr, 2}});
  const std::string csv =
      "radio_serial,serial,ko_star_id,radio_text_1\n"
      "OLD-1,=2+5,101,\"Engine 1, north\"\nOLD-2,NEW-2,102,\n";
  ProgramRun r = fleet(csv, {"--sheet", dir + "/sheet.csv"});
  EXPECT_EQ(r.status, 1) << r.err;
  const std::vector<std::string> lines = lines_of(read_text(dir + "/sheet.csv"));
  ASSERT_EQ(lines.size(), 3u) << read_text(dir + "/sheet.csv");
  EXPECT_EQ(lines[0],
            "Cable,Serial before,Serial after,Row,KO Star ID,Radio text,Frames written,"
            "Outcome,Backup\r");
  const std::string backup1 = backup_of(backup_files(), backups, "OLD-1");
  // The radio text: the row's line 1, then the plan's own lines.
  const std::string first =
      radios[0]->device() + std::string(",OLD-1,'=2+5,line 2,101,\"Engine 1, north / ");
  EXPECT_EQ(lines[1].rfind(first, 0), 0u) << lines[1];
  const std::string frames = std::to_string(radios[0]->stats().writes) + " of 192";
  const std::string end = "\"," + frames + ",programmed and verified (" + frames +
                          " frames written and read back)," + backup1 + "\r";
  EXPECT_EQ(lines[1].substr(lines[1].size() - end.size()), end) << lines[1];
  const std::string refused =
      radios[1]->device() + std::string(
                                ",OLD-2,OLD-2,line 3,,,0,\"refused: the radio is on another "
                                "frequency range (");
  EXPECT_EQ(lines[2].rfind(refused, 0), 0u) << lines[2];
  EXPECT_TRUE(said(r, "delivery sheet: " + dir + "/sheet.csv")) << r.err;

  // A page, and a sheet that cannot be written stops the run before any radio.
  serve({{"OLD-1"}});
  r = fleet("radio_serial,ko_star_id\nOLD-1,7\n", {"--sheet", dir + "/sheet.html"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string page = read_text(dir + "/sheet.html");
  EXPECT_NE(page.find("<td class=\"k\">OLD-1</td>"), std::string::npos) << page;
  EXPECT_NE(page.find("1 of 1 programmed and verified."), std::string::npos);
  serve({{"OLD-1"}});
  ASSERT_TRUE(tq_test::write_file(dir + "/notes.html", "<p>the customer's own page</p>\n"));
  for (const std::string& sheet :
       {dir + "/no/such/folder/s.csv", dir + "/fleet.csv", dir + "/notes.html"}) {
    r = fleet("radio_serial,ko_star_id\nOLD-1,8\n", {"--sheet", sheet});
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_NE(r.err.find("radfleet: the delivery sheet: "), std::string::npos) << r.err;
    EXPECT_EQ(radios[0]->stats().writes, 0) << "no radio touched: " << sheet;
  }
  EXPECT_EQ(read_text(dir + "/fleet.csv"), "radio_serial,ko_star_id\nOLD-1,8\n");
  EXPECT_EQ(read_text(dir + "/notes.html"), "<p>the customer's own page</p>\n");
}

TEST_F(FleetTest, ACableThatCannotBeOpenedIsItsOwnFailure) {
  // The open's reason reaches that cable's outcome, not another's.
  serve({{"SN-1"}});
  // fleet() adds the served radio's port after this one, so the run has two cables and the broken
  // one comes first. The good one must still be programmed.
  const ProgramRun r = fleet("radio_serial,ko_star_id\nSN-1,7\n", {"--port", "/dev/tq-missing"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(said(r, "2 radios: 1 programmed and verified, 0 refused, 1 failed")) << r.err;
  EXPECT_TRUE(said(r,
                   "/dev/tq-missing: failed: cannot open /dev/tq-missing: no such device "
                   "(unplugged?); untouched"))
      << r.err;
  EXPECT_TRUE(holds_ko_star_id(memory_of(0).data(), 7));
}

TEST_F(FleetTest, OneCableUnderTwoNamesIsAUsageError) {
  serve({{"SN-1"}});
  const std::string device = radios[0]->device();
  const std::string link = dir + "/cable";
  ASSERT_EQ(symlink(device.c_str(), link.c_str()), 0);
  const ProgramRun r =
      fleet("radio_serial,ko_star_id\nSN-1,7\n", {"--port", device, "--port", link}, false);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find(device + " and " + link + " are one cable"), std::string::npos) << r.err;
  EXPECT_EQ(radios[0]->stats().wakes, 0);
}

TEST_F(FleetTest, WithoutPortTheTablesPortsAreTheCables) {
  serve({{"SN-1"}, {"SN-2"}});
  // There is no radio_serial column, so the row is tied to its radio by the port alone. Naming the
  // second radio shows that the choice comes from the table and not from the order of the radios.
  const std::string csv = "port,ko_star_id\n" + std::string(radios[1]->device()) + ",22\n";
  const ProgramRun r = fleet(csv, {}, false);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(said(r, "1 radio: 1 programmed and verified, 0 refused, 0 failed")) << r.err;
  EXPECT_TRUE(holds_ko_star_id(memory_of(1).data(), 22));
  EXPECT_EQ(radios[0]->stats().wakes, 0) << "a radio on no cable of the table is not spoken to";
}

// Identical cables are told apart by the USB socket they are in: each is
// named by its by-path link (here links of the test's own to the radios'
// pseudo-terminals), and so are the table's rows. An adapter that comes back
// under another device name between runs is still found by its socket.
TEST_F(FleetTest, CablesByTheirSocketsFollowTheSocketNotTheDevice) {
  serve({{"SN-1"}, {"SN-2"}});
  const std::string by_path = dir + "/serial/by-path";
  ASSERT_EQ(tq_test::shell("mkdir -p " + tq_test::shell_quote(by_path) + " && echo ok"), "ok\n");
  const std::string socket[2] = {by_path + "/pci-0000:00:14.0-usb-0:1.1:1.0-port0",
                                 by_path + "/pci-0000:00:14.0-usb-0:1.2:1.0-port0"};
  auto plug = [&](int at, int radio) {
    unlink(socket[at].c_str());
    ASSERT_EQ(symlink(radios[static_cast<size_t>(radio)]->device(), socket[at].c_str()), 0);
  };
  plug(0, 0);
  plug(1, 1);
  const std::string csv = "port,ko_star_id\n" + socket[0] + ",101\n" + socket[1] + ",102\n";
  ProgramRun r = fleet(csv, {"--port", socket[0], "--port", socket[1]}, false);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(said(r, "2 radios: 2 programmed and verified, 0 refused, 0 failed")) << r.err;
  EXPECT_TRUE(holds_ko_star_id(memory_of(0).data(), 101));
  EXPECT_TRUE(holds_ko_star_id(memory_of(1).data(), 102));

  // Both adapters re-enumerated: each socket now leads to the other device.
  plug(0, 1);
  plug(1, 0);
  r = fleet(csv, {}, false);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(holds_ko_star_id(memory_of(1).data(), 101));
  EXPECT_TRUE(holds_ko_star_id(memory_of(0).data(), 102));
}

// A compare writes nothing and says what a write would change; the write
// that follows sends only that.
TEST_F(FleetTest, CompareSaysWhatAWriteWouldChangeAndTheWriteSendsOnlyThat) {
  serve({{"SN-1"}, {"SN-2"}});
  ProgramRun r = fleet("radio_serial,ko_star_id\nSN-1,101\nSN-2,102\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const long written[] = {radios[0]->stats().writes, radios[1]->stats().writes};
  const std::vector<uint8_t> held[] = {memory_of(0), memory_of(1)};
  const size_t rows = history().size();

  // Radio 1 holds its plan; radio 2's row now asks for another ID.
  r = fleet("radio_serial,ko_star_id\nSN-1,101\nSN-2,103\n", {"--compare"});
  EXPECT_EQ(r.status, 11) << r.err;
  const std::string two = radios[1]->device();
  EXPECT_EQ(r.out, two + ": kostar.id: 102 -> 103\n") << r.err;
  EXPECT_TRUE(said(r, "2 radios: 1 holds its plan, 1 would change, 0 refused, 0 failed")) << r.err;
  EXPECT_TRUE(said(r, std::string(radios[0]->device()) +
                          " (serial \"SN-1\"): the radio holds the personality; untouched"))
      << r.err;
  EXPECT_TRUE(said(r, two + " (serial \"SN-2\"): a write would change 1 value (2 of 192 frames) "
                            "in the radio; untouched"))
      << r.err;
  for (size_t i = 0; i < 2; i++) {
    EXPECT_GT(radios[i]->stats().reads, 0) << "radio " << i + 1 << " was read";
    EXPECT_EQ(radios[i]->stats().writes, written[i]) << "no frame sent to radio " << i + 1;
    EXPECT_TRUE(memory_of(i) == held[i]) << "radio " << i + 1;
  }
  EXPECT_EQ(history().size(), rows + 2) << "each compare has its history row";

  // The write sends radio 2 the two frames the compare counted, radio 1
  // none, and each outcome and history row says so; then every radio
  // holds its plan: 0.
  const std::string changed = "radio_serial,ko_star_id\nSN-1,101\nSN-2,103\n";
  r = fleet(changed);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(radios[0]->stats().writes, written[0]);
  EXPECT_EQ(radios[1]->stats().writes, written[1] + 2);
  EXPECT_TRUE(memory_of(0) == held[0]);
  EXPECT_TRUE(memory_of(1) == expected_image(1, changed, 1)) << "as a whole write makes it";
  EXPECT_TRUE(said(r, two + ": programmed and verified (2 of 192 frames written and read back)"))
      << r.err;
  const std::string last = tq_test::shell(tq_test::shell_quote(dir + "/radhistory") +
                                          " --backup-dir " + tq_test::shell_quote(backups) +
                                          " --show " + std::to_string(rows + 4) + " 2>&1");
  EXPECT_NE(last.find("frames written and read back)"), std::string::npos) << last;
  r = fleet(changed, {"--compare"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "") << r.err;
  EXPECT_TRUE(said(r, "2 radios: 2 hold their plans, 0 would change, 0 refused, 0 failed"))
      << r.err;

  // --full: every frame again, the whole memory read back.
  r = fleet(changed, {"--full"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(radios[1]->stats().writes, written[1] + 2 + 192);
  EXPECT_TRUE(memory_of(1) == expected_image(1, changed, 1));
}

TEST_F(FleetTest, DryRunChecksEverythingAndTouchesNoCable) {
  serve({{"SN-1"}});
  ProgramRun r =
      fleet("radio_serial,ko_star_id,radio_text_1\nSN-1,1,one\nSN-2,2,two\n", {"--dry-run"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(
      said(r, plan + " and fleet.csv: 2 row(s), every one builds; no cable touched (--dry-run)"))
      << r.err;
  r = fleet(
      "radio_serial,ko_star_id,radio_text_1\nSN-1,1,one\nSN-2,1,two\nSN-3,3,0123456789012345678901234567890123456789\n",
      {"--dry-run"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_TRUE(said(r, "fleet.csv: line 3: ko_star_id 1 is given on line 2 too")) << r.err;
  EXPECT_TRUE(said(
      r,
      "fleet.csv: line 4: radio_text_1: radio.text.1 = \"0123456789012345678901234567890123456789\" "
      "is too long (at most 34 characters)"))
      << r.err;
  EXPECT_TRUE(said(r, "fleet.csv: 2 error(s); no cable touched")) << r.err;
  EXPECT_EQ(radios[0]->stats().wakes, 0);
  EXPECT_TRUE(memory_of(0) == before[0]);

  // What a row makes that no radio gives back as written is said, before
  // any cable, and so is what the plan itself would not read back.
  r = fleet("radio_serial,radio.channel_count\nSN-1,21\n", {"--dry-run"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(said(r,
                   "fleet.csv: warning: line 2: radio.channel_count: channel_count 21 does not "
                   "match the 19 channels"))
      << r.err;
  EXPECT_NE(r.err.find(plan + ": warning: radio text is kept in the file only\n"),
            std::string::npos)
      << r.err;
  // With --strict what a radio will hold otherwise is an error, and the
  // fleet stops before any cable; what only the file keeps stays a warning.
  r = fleet("radio_serial,radio.channel_count\nSN-1,21\n", {"--strict"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_TRUE(said(r,
                   "fleet.csv: error: line 2: radio.channel_count: channel_count 21 does not "
                   "match the 19 channels"))
      << r.err;
  EXPECT_NE(r.err.find(plan + ": warning: radio text is kept in the file only\n"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(said(r, "1 value(s) will not read back as written (--strict); no cable touched"))
      << r.err;
  EXPECT_EQ(radios[0]->stats().wakes, 0);

  // The example of the README passes its own checks.
  const std::string examples = std::string(TQ_TEST_SOURCE_DIR) + "/examples/";
  EXPECT_NE(tq_test::shell(tq_test::shell_quote(dir + "/radfleet") + " --dry-run " +
                           tq_test::shell_quote(examples + "fleet_plan.txt") + " " +
                           tq_test::shell_quote(examples + "fleet.csv") + " 2>&1")
                .find("3 row(s), every one builds; no cable touched"),
            std::string::npos);
}

// The README's table confirms its own run: a radio that holds the serial its
// row gives is that row's radio, for a compare and for a write again (a
// radio a stopped write left with its new serial and little else); a serial
// that is one row's radio_serial and another's new serial fits both.
TEST_F(FleetTest, ARadioHoldingTheSerialItsRowGivesIsThatRowsRadio) {
  const std::string csv = read_text(std::string(TQ_TEST_SOURCE_DIR) + "/examples/fleet.csv");
  serve({{"417RXN2093"}, {"417RXN2094"}, {"417RXN2101"}});
  ProgramRun r = fleet(csv);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(serial_of(memory_of(0).data()), "LCF-E12");
  r = fleet(csv, {"--compare"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(said(r, "3 radios: 3 hold their plans, 0 would change, 0 refused, 0 failed"))
      << r.err;
  const std::string one = radios[0]->device(), three = radios[2]->device();
  EXPECT_TRUE(said(r, one + ": the row on line 2 (matched by its new serial)")) << r.err;
  EXPECT_TRUE(said(r, three + ": the row on line 4")) << "its serial is its row's key\n" << r.err;

  serve({{"LCF-E12"}, {"417RXN2094"}});
  const size_t rows = history().size();
  r = fleet(csv);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(said(r, "2 radios: 2 programmed and verified, 0 refused, 0 failed")) << r.err;
  EXPECT_TRUE(said(r, "not used: line 4: no radio fits it (radio_serial 417RXN2101)")) << r.err;
  for (size_t i = 0; i < 2; i++)
    EXPECT_TRUE(memory_of(i) == expected_image(i, csv, i)) << "radio " << i + 1;
  EXPECT_TRUE(
      said(r, std::string(radios[0]->device()) + ": the row on line 2 (matched by its new serial)"))
      << r.err;
  std::string shown;
  for (size_t id = rows + 1; id <= rows + 2; id++)
    shown += tq_test::shell(tq_test::shell_quote(dir + "/radhistory") + " --backup-dir " +
                            tq_test::shell_quote(backups) + " --show " + std::to_string(id));
  EXPECT_NE(shown.find("with line 2 of " + dir + "/fleet.csv, matched by its new serial"),
            std::string::npos)
      << shown;

  serve({{"SN-1"}, {"SN-2"}});
  r = fleet("radio_serial,serial,ko_star_id\nSN-1,SN-2,1\nSN-2,,2\n");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_TRUE(said(r, std::string(radios[1]->device()) +
                          " (serial \"SN-2\"): refused: the rows on lines 2 and 3 both fit this "
                          "radio (line 2 by the new serial it gives); untouched"))
      << r.err;
  EXPECT_TRUE(memory_of(1) == before[1]);
  EXPECT_TRUE(holds_ko_star_id(memory_of(0).data(), 1));
}

}  // namespace
