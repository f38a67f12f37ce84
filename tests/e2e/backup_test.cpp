// What a radio held is kept: radwrite reads and saves the radio's memory
// before it writes, refuses to write when it cannot save it, restores a
// backup image exactly, and every run leaves its row in the history that
// radhistory lists. Against the simulated radio, the programs run as a
// user runs them; hashes are checked with sha256sum.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "data/image.h"
#include "sim/sim.h"
#include "data/personality.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_radio.h"

namespace {

using tq_test::lines_of;
using tq_test::ProgramRun;
using tq_test::read_text;

constexpr const char* SERIAL = "SN-0042";
// The example into a factory radio: the 40 frames that differ from what it
// holds.
constexpr const char* WRITTEN = "written to the radio and verified (40 of 192 frames written and read back)";

// The length is passed explicitly, so zero bytes inside the memory stay in the string and whole
// memories can be compared with file contents. `bytes` must point at SIM_MEMORY_SIZE readable
// bytes.
std::string as_text(const uint8_t* bytes) {
  return std::string(reinterpret_cast<const char*>(bytes), SIM_MEMORY_SIZE);
}

// sha256sum prints the digest as 64 hex digits and then the file name, so the first 64 characters
// are the hash. No output gives an empty string, which equals no digest.
std::string sha256_of_file(const std::string& path) {
  const std::string out = tq_test::shell("sha256sum " + tq_test::shell_quote(path));
  return out.substr(0, 64);
}

// The fields of `radhistory --show N`, by label.
std::map<std::string, std::string> show_fields(const std::string& text) {
  std::map<std::string, std::string> fields;
  for (const std::string& line : lines_of(text)) {
    // A label is padded to 14 columns, column 14 separates, and the value starts at column 15. A
    // line under 16 characters has no value, and skipping it also keeps substr(15) in range.
    // "sha256 before", for one, is 13 characters and one pad space.
    if (line.size() < 16) continue;
    std::string label = line.substr(0, 14);
    // Cuts the padding. For an all-blank label find_last_not_of gives npos, and npos + 1 wraps to
    // 0, so the whole label is erased and nothing throws.
    label.erase(label.find_last_not_of(' ') + 1);
    fields[label] = line.substr(15);
  }
  return fields;
}

// The last line of a text ("" when it has none).
std::string last_line(const std::string& text) {
  const std::vector<std::string> lines = lines_of(text);
  return lines.empty() ? "" : lines.back();
}

// The parts appear in `text` in this order.
void expect_in_order(const std::string& text, std::initializer_list<const char*> parts) {
  size_t at = 0;
  for (const char* part : parts) {
    const size_t found = text.find(part, at);
    ASSERT_NE(found, std::string::npos) << '"' << part << "\" in order in\n" << text;
    // The next search starts one past the beginning of this match, not past its end, so a part
    // listed twice needs two occurrences. On a miss the ASSERT above leaves only this helper; the
    // calling test goes on, marked as failed.
    at = found + 1;
  }
}

// Every regular file under `dir`, as paths relative to it.
std::vector<std::string> files_under(const std::string& dir) {
  // A missing folder makes cd fail, && then skips find, and the list comes back empty instead of
  // listing some other folder. Names start with "./", which callers drop with substr(2).
  std::vector<std::string> found = lines_of(
      tq_test::shell("cd " + tq_test::shell_quote(dir) + " 2>/dev/null && find . -type f | sort"));
  return found;
}

// Each test gets a folder of its own with copies of the three programs, a personality file and a
// radio memory to serve. The order of the members matters: dir is built from tmp, and backups and
// file from dir, in declaration order. The backups folder is only named here; the programs have to
// create it.
class KeepTest : public ::testing::Test {
 protected:
  tq_test::TempDir tmp{"keep_e2e.", "/tmp"};
  const std::string dir = tmp.path();
  const std::string backups = dir + "/backups";
  const std::string file = dir + "/radio.tqp";
  uint8_t memory[SIM_MEMORY_SIZE];

  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    for (const char* name : {"radwrite", "radread", "radhistory"})
      ASSERT_TRUE(tq_test::copy_program(name, dir + "/" + name));
    // A sixteen-key RXN radio on range 1 with a serial number, as the
    // example personality is made for.
    ASSERT_EQ(sim_factory_memory(memory, 3, 1), 1);
    set_serial(memory, SERIAL);
    const std::string example =
        read_text(std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.tqp");
    ASSERT_TRUE(tq_test::write_file(file, example));
  }

  // The field is cleared first so that a shorter serial leaves no characters of the old one
  // behind. The caller keeps the serial within IMAGE_SERIAL_NUMBER_SIZE. The names area is sealed
  // last, because a seal made before the change would not match the new bytes.
  static void set_serial(uint8_t* image, const char* serial) {
    std::memset(image + IMAGE_SERIAL_NUMBER, 0, IMAGE_SERIAL_NUMBER_SIZE);
    std::memcpy(image + IMAGE_SERIAL_NUMBER, serial, std::strlen(serial));
    RadioImage* whole = reinterpret_cast<RadioImage*>(image);
    image_seal_area(*whole, IMAGE_AREA_NAMES);
  }

  // Starts the simulator unpaced (baud 0) with `held` as its memory. `adjust` runs last, so a test
  // can override any option set before it; being a plain function pointer, it takes only lambdas
  // that capture nothing. An ASSERT here ends serve, not the calling test.
  void serve(tq_test::SimRadio& radio, const uint8_t* held, void (*adjust)(SimOptions&) = nullptr,
             const std::string& log = "") {
    SimOptions options;
    sim_default_options(&options);
    options.baud = 0;
    std::snprintf(options.log_path, sizeof options.log_path, "%s", log.c_str());
    if (adjust != nullptr) adjust(options);
    ASSERT_TRUE(radio.start(options, held));
  }

  // Runs the program in `where` (the test's folder when empty).
  ProgramRun run(const char* program, const std::vector<std::string>& args,
                 const tq_test::SimRadio& radio, const std::string& keys = "",
                 const std::string& launcher = "", const std::string& where = "") {
    tq_test::Launch launch;
    launch.program = dir + "/" + program;
    launch.args = args;
    // sh -c takes the word after the script as $0 and the rest as "$@", so a launcher ending in
    // exec "$0" "$@" turns into the program itself, with the limits it set still in force. The
    // arguments go in before launch.program is replaced, because the program's path is one of
    // them.
    if (!launcher.empty()) {  // /bin/sh -c LAUNCHER program args...
      launch.args.insert(launch.args.begin(), {"-c", launcher, launch.program});
      launch.program = "/bin/sh";
    }
    launch.dir = where.empty() ? dir : where;
    launch.keys = keys;
    launch.unset = {"TQ_COM", "TQ_PST"};
    launch.env = {"TQ_COM1=" + std::string(radio.device())};
    return tq_test::run_program(launch);
  }

  std::string history(const std::vector<std::string>& args) {
    std::string command = tq_test::shell_quote(dir + "/radhistory") + " --backup-dir " +
                          tq_test::shell_quote(backups);
    for (const std::string& a : args) command += " " + tq_test::shell_quote(a);
    return tq_test::shell(command + " 2>&1");
  }

  std::map<std::string, std::string> row(int id) {
    return show_fields(history({"--show", std::to_string(id)}));
  }

  static std::string memory_of(tq_test::SimRadio& radio) {
    uint8_t now[SIM_MEMORY_SIZE];
    radio.stats(now);
    return as_text(now);
  }
};

TEST_F(KeepTest, TheBackupIsTheMemoryBeforeTheWriteAndTheHistoryHasItsRow) {
  tq_test::SimRadio radio;
  const std::string log = dir + "/sim.log";
  serve(radio, memory, nullptr, log);
  const ProgramRun r = run("radwrite", {"--backup-dir", backups, "radio.tqp"}, radio);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(last_line(r.err), std::string("radwrite: radio.tqp: ") + WRITTEN) << r.err;

  const std::vector<std::string> kept = files_under(backups + "/" + SERIAL);
  ASSERT_EQ(kept.size(), 1u) << r.err;
  EXPECT_EQ(kept[0].size(), std::string("./YYYYMMDDTHHMMSSZ-radwrite.img").size()) << kept[0];
  const std::string backup = backups + "/" + SERIAL + "/" + kept[0].substr(2);
  EXPECT_EQ(read_text(backup), as_text(memory)) << "the backup is the memory before the write";
  EXPECT_NE(r.err.find("kept in " + backup), std::string::npos) << r.err;

  // The whole memory read first, then under the same handshake a second
  // read of what the build carries over into the frames to write, only the
  // frames that differ from it, their proof and "G9".
  const std::vector<std::string> events = lines_of(read_text(log));
  size_t whole = 0;
  while (whole < events.size() && events[whole] != "G7") {
    EXPECT_TRUE(events[whole].rfind("G1", 0) != 0 && events[whole].rfind("G4", 0) != 0)
        << events[whole];
    whole++;
  }
  size_t next = whole + 1;
  while (next < events.size() && events[next].rfind("G4", 0) == 0) next++;
  ASSERT_LT(next + 1, events.size()) << read_text(log);
  EXPECT_EQ(events[next].rfind("G1", 0), 0u) << read_text(log);
  int wakes = 0, frames = 0;
  for (const std::string& e : events) wakes += e == "wake", frames += e.rfind("G1", 0) == 0;
  EXPECT_EQ(wakes, 1) << read_text(log);
  EXPECT_EQ(frames, 40);
  EXPECT_EQ(events.back(), "G9");
  expect_in_order(r.err, {"Reading radio personality.", "Writing personality to radio",
                          "Verifying write"});

  const std::string after = memory_of(radio);
  ASSERT_TRUE(tq_test::write_file(dir + "/after.img", after));
  const std::vector<std::string> listed = lines_of(history({}));
  ASSERT_EQ(listed.size(), 1u) << history({});
  EXPECT_EQ(listed[0].rfind("1\t", 0), 0u) << listed[0];
  std::map<std::string, std::string> f = row(1);
  EXPECT_EQ(f["program"], "radwrite");
  EXPECT_EQ(f["operation"], "write");
  EXPECT_EQ(f["serial"], SERIAL);
  EXPECT_EQ(f["port"], radio.device());
  EXPECT_EQ(f["radio type"], "RXN system");
  EXPECT_EQ(f["sha256 before"], sha256_of_file(backup));
  EXPECT_EQ(f["sha256 after"], sha256_of_file(dir + "/after.img"));
  EXPECT_EQ(f["backup"], backup);
  EXPECT_EQ(f["source"], file);
  EXPECT_EQ(f["outcome"], WRITTEN);
}

TEST_F(KeepTest, NoBackupNoWrite) {
  // A file where the folder should be, and a disk that takes no more than
  // 4 KiB a file (ulimit, with the signal the kernel sends as a shell leaves
  // it; a full file system fails the same way).
  ASSERT_TRUE(tq_test::write_file(dir + "/blocked", "not a folder"));
  struct Case {
    const char* what;
    std::string folder;
    const char* launcher;
  } cases[] = {
      {"folder cannot be made", dir + "/blocked/backups", ""},
      {"disk full", backups, "ulimit -f 4; exec \"$0\" \"$@\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tq_test::SimRadio radio;
    serve(radio, memory);
    const ProgramRun r =
        run("radwrite", {"--backup-dir", c.folder, "radio.tqp"}, radio, "", c.launcher);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Cannot save a backup of the radio. Nothing written"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("radwrite: radio.tqp: cannot save the backup in " + c.folder),
              std::string::npos)
        << r.err;
    EXPECT_NE(last_line(r.err).find("; nothing written"), std::string::npos) << r.err;
    const SimStats s = radio.stats();
    EXPECT_EQ(s.writes, 0) << "no byte went to the radio";
    EXPECT_EQ(memory_of(radio), as_text(memory));
    EXPECT_TRUE(files_under(c.folder + "/" + SERIAL).empty()) << "no partial backup";
    for (const std::string& name : files_under(c.folder))
      EXPECT_EQ(name.find("/.tq"), std::string::npos) << "a temporary file is left: " << name;
  }
}

TEST_F(KeepTest, AWriteCutOffMidWayIsRestoredFromItsBackup) {
  std::string cut;
  {
    tq_test::SimRadio radio;
    serve(radio, memory, [](SimOptions& o) { o.vanish_at_write = 20; });
    const ProgramRun r = run("radwrite", {"--backup-dir", backups, "radio.tqp"}, radio);
    // The device may take every frame before it goes: then the read-back
    // finds the radio gone, and the radio may be partly written.
    EXPECT_NE(r.err.find("partly written"), std::string::npos) << r.err;
    cut = memory_of(radio);
  }
  ASSERT_NE(cut, as_text(memory)) << "the radio holds part of the new memory";
  std::map<std::string, std::string> first = row(1);
  const std::string backup = first["backup"];
  ASSERT_FALSE(backup.empty());
  EXPECT_EQ(read_text(backup), as_text(memory));
  const std::string state = first["radio state"];
  const std::string restore = ": restore from " + backup;
  EXPECT_TRUE(state.size() > restore.size() &&
              state.compare(state.size() - restore.size(), restore.size(), restore) == 0)
      << state;
  EXPECT_EQ(first["sha256 after"], "-") << "unknown";

  // The radio, back on the cable, gets its backup written back.
  uint8_t held[SIM_MEMORY_SIZE];
  std::memcpy(held, cut.data(), SIM_MEMORY_SIZE);
  tq_test::SimRadio radio;
  serve(radio, held);
  const ProgramRun r = run("radwrite", {"--backup-dir", backups, "--image", backup}, radio);
  EXPECT_EQ(last_line(r.err).rfind("radwrite: " + backup + ": written to the radio and verified", 0),
            0u)
      << r.err;
  EXPECT_EQ(memory_of(radio), as_text(memory)) << "restored exactly";

  const std::vector<std::string> listed = lines_of(history({"--serial", SERIAL}));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].rfind("2\t", 0), 0u) << "newest first: " << listed[0];
  std::map<std::string, std::string> second = row(2);
  EXPECT_EQ(second["operation"], "restore");
  EXPECT_EQ(second["source"], backup);
  EXPECT_EQ(second["sha256 after"], sha256_of_file(backup));
  // The restore kept the cut-off memory too.
  ASSERT_NE(second["backup"], backup);
  EXPECT_EQ(read_text(second["backup"]), cut);
}

TEST_F(KeepTest, ARadioThatStopsAnsweringDuringTheWriteMayBePartlyWritten) {
  // The radio goes at frame N while its cable's adapter takes every frame:
  // only the read-back's silence shows that it stopped, nothing proves the
  // frames arrived. The whole write, and a write of only what changed.
  static long frame;
  int id = 0;
  const struct {
    long at;
    bool full;
  } cases[] = {{50, true}, {20, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("frame " + std::to_string(c.at) + (c.full ? " of the whole write" : ""));
    frame = c.at;
    tq_test::SimRadio radio;
    serve(radio, memory, [](SimOptions& o) { o.silent_at_write = frame; });
    std::vector<std::string> args = {"--backup-dir", backups, "--status", "radio.tqp"};
    if (c.full) args.insert(args.begin(), "--full");
    const ProgramRun r = run("radwrite", args, radio);
    EXPECT_EQ(r.status, 6) << r.err;
    const std::map<std::string, std::string> f = row(++id);
    const std::string backup = f.count("backup") ? f.at("backup") : "";
    ASSERT_FALSE(backup.empty()) << history({"--show", "1"});
    EXPECT_EQ(read_text(backup), as_text(memory));
    const std::string said =
        "radwrite: radio.tqp: may be partly written: the radio stopped answering after the "
        "frames were sent; restore with radwrite -p " +
        std::string(radio.device()) + " --image " + backup;
    EXPECT_EQ(last_line(r.err), said) << r.err;
    EXPECT_EQ(f.at("radio state"), "may be partly written: restore from " + backup);
    EXPECT_EQ(f.at("sha256 after"), "-") << "unknown";
    const std::string held = memory_of(radio);
    EXPECT_TRUE(held != as_text(memory)) << "the frames before it reached the radio";
    if (!c.full) continue;
    // What the radio holds: the frames before N of the new memory.
    const size_t untouched = size_t(32 * (frame - 1));
    EXPECT_TRUE(held.substr(untouched) == as_text(memory).substr(untouched));
  }
}

TEST_F(KeepTest, AReadGarbledAlikeEachTimeIsNeverWrittenBack) {
  // A line that garbles the same digit of each "G4" reply: the two reads of
  // what the build carries over into the frames to write agree with each
  // other, and not with the whole memory read moments before.
  tq_test::SimRadio radio;
  serve(radio, memory, [](SimOptions& o) { o.alter_g4_at = 3; });
  const ProgramRun r = run("radwrite", {"--backup-dir", backups, "--status", "radio.tqp"}, radio);
  EXPECT_EQ(r.status, 6) << r.err;
  EXPECT_EQ(last_line(r.err),
            "radwrite: radio.tqp: the radio's memory read differently each time (the line "
            "corrupts data); nothing written")
      << r.err;
  EXPECT_EQ(radio.stats().writes, 0) << "no frame went to the radio";
  EXPECT_TRUE(memory_of(radio) == as_text(memory)) << "the radio holds what it held";
  const std::map<std::string, std::string> f = row(1);
  EXPECT_EQ(f.at("radio state"), "unchanged");
}

TEST_F(KeepTest, RestoreRefusesOrAsks) {
  // A backup of another radio, with its name block checksum broken.
  uint8_t other[SIM_MEMORY_SIZE];
  std::memcpy(other, memory, SIM_MEMORY_SIZE);
  set_serial(other, "SN-9999");
  other[IMAGE_NAME_CHECKSUM] ^= 0x01;
  ASSERT_TRUE(tq_test::write_file(dir + "/other.img", as_text(other)));
  ASSERT_TRUE(tq_test::write_file(dir + "/short.img", as_text(memory).substr(0, 6143)));
  // The radio's own backup (its serial number) whose name block fails: only
  // the checksum question stands between it and the radio.
  uint8_t own[SIM_MEMORY_SIZE];
  std::memcpy(own, memory, SIM_MEMORY_SIZE);
  own[IMAGE_NAME_CHECKSUM] ^= 0x01;
  ASSERT_TRUE(tq_test::write_file(dir + "/own.img", as_text(own)));
  // The radio's backup from before it was aligned again: one tracking point
  // is not what the radio holds now.
  uint8_t unaligned[SIM_MEMORY_SIZE];
  std::memcpy(unaligned, memory, SIM_MEMORY_SIZE);
  unaligned[6117] ^= 0x01;
  image_seal_area(*reinterpret_cast<RadioImage*>(unaligned), IMAGE_AREA_NAMES);
  ASSERT_TRUE(tq_test::write_file(dir + "/unaligned.img", as_text(unaligned)));
  // Another personality over the radio's alignment, in a byte no checksum
  // counts: nothing to ask.
  uint8_t newer[SIM_MEMORY_SIZE];
  std::memcpy(newer, memory, SIM_MEMORY_SIZE);
  newer[100] ^= 0x5A;
  ASSERT_TRUE(tq_test::write_file(dir + "/newer.img", as_text(newer)));

  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* shown;  // in order on standard error
    bool written;
    const uint8_t* image = nullptr;  // written: what the radio holds (else `other`)
  } cases[] = {
      {"the radio's own image whose checksums fail, no --force",
       {"--image", "own.img"},
       "refused: the image's checksums fail (--force writes it); nothing written",
       false},
      {"--force writes the radio's own damaged image",
       {"--force", "--image", "own.img"},
       "written to the radio and verified",
       true,
       own},
      {"a personality file is no image",
       {"--image", "radio.tqp"},
       "is not a 6144-byte radio image; nothing written",
       false},
      {"a short file",
       {"--image", "short.img"},
       "is not a 6144-byte radio image; nothing written",
       false},
      // A usage error: its reason first, then the usage (exit 2).
      {"an image and a personality file",
       {"--image", "other.img", "radio.tqp"},
       "radwrite: --image takes the place of the personality file (radio.tqp)",
       false},
      {"another serial number, no --force",
       {"--image", "other.img"},
       "refused: the image's serial number is not the radio's (--force writes it); nothing written",
       false},
      {"--force writes a damaged image of another radio",
       {"--force", "--image", "other.img"},
       "written to the radio and verified",
       true},
      {"other tracking data, no --force",
       {"--image", "unaligned.img"},
       "refused: the image's tracking data is not the radio's: it would replace the radio's "
       "alignment (1 level point differs; --force writes it); nothing written",
       false},
      {"--force writes the tracking data from before",
       {"--force", "--image", "unaligned.img"},
       "written to the radio and verified",
       true,
       unaligned},
      {"the radio's own tracking data, no --force",
       {"--image", "newer.img"},
       "written to the radio and verified",
       true,
       newer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tq_test::SimRadio radio;
    serve(radio, memory);
    std::vector<std::string> args = {"--backup-dir", backups};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun r = run("radwrite", args, radio);
    const std::vector<std::string> lines = tq_test::lines_of(r.err);
    const bool usage = !lines.empty() && lines.back().rfind("Try 'radwrite --help'", 0) == 0;
    EXPECT_NE((usage ? r.err : last_line(r.err)).find(c.shown), std::string::npos) << r.err;
    EXPECT_EQ(memory_of(radio), c.written ? as_text(c.image ? c.image : other) : as_text(memory));
    if (!c.written) {
      EXPECT_EQ(radio.stats().writes, 0);
    }
  }
}

TEST_F(KeepTest, RestoreTakesThePortAndStatusOptions) {
  // The restore a backup names: the cable given with -p, the outcome as the
  // exit status; a personality file beside --image is still refused, by its name.
  uint8_t other[SIM_MEMORY_SIZE];
  std::memcpy(other, memory, SIM_MEMORY_SIZE);
  set_serial(other, "SN-9999");
  ASSERT_TRUE(tq_test::write_file(dir + "/other.img", as_text(other)));
  // run() puts the device of the radio passed to it in TQ_COM1. Passing `elsewhere` while -p names
  // `radio` shows that -p wins: `elsewhere` is not even woken.
  tq_test::SimRadio radio, elsewhere;
  serve(radio, memory);
  serve(elsewhere, memory);
  ProgramRun r = run("radwrite",
                     {"--backup-dir", backups, "--status", "-p", radio.device(), "--force",
                      "--image", "other.img"},
                     elsewhere);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(last_line(r.err).find("written to the radio and verified"), std::string::npos) << r.err;
  EXPECT_EQ(memory_of(radio), as_text(other));
  EXPECT_EQ(elsewhere.stats().wakes, 0);
  r = run("radwrite", {"-p", radio.device(), "--image", "other.img", "radio.tqp"}, radio);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("radwrite: --image takes the place of the personality file (radio.tqp)"),
            std::string::npos)
      << r.err;
}

TEST_F(KeepTest, TwoRadiosAtOnce) {
  uint8_t second[SIM_MEMORY_SIZE];
  std::memcpy(second, memory, SIM_MEMORY_SIZE);
  set_serial(second, "SN-0043");
  tq_test::SimRadio a, b;
  serve(a, memory);
  serve(b, second);
  ProgramRun ra{}, rb{};
  // Each from a folder of its own (standard error is kept there).
  for (const char* where : {"/a", "/b"}) {
    ASSERT_EQ(mkdir((dir + where).c_str(), 0700), 0);
    ASSERT_TRUE(tq_test::write_file(dir + where + "/radio.tqp", read_text(file)));
  }
  std::thread ta([&] {
    ra = run("radwrite", {"--backup-dir", backups, "radio.tqp"}, a, "", "", dir + "/a");
  });
  std::thread tb([&] {
    rb = run("radwrite", {"--backup-dir", backups, "radio.tqp"}, b, "", "", dir + "/b");
  });
  ta.join();
  tb.join();
  for (const ProgramRun* r : {&ra, &rb}) {
    EXPECT_EQ(last_line(r->err), std::string("radwrite: radio.tqp: ") + WRITTEN)
        << r->err;
    EXPECT_EQ(r->err.find("history"), std::string::npos) << r->err;
  }
  EXPECT_EQ(lines_of(history({})).size(), 2u);
  EXPECT_EQ(files_under(backups + "/SN-0042").size(), 1u);
  EXPECT_EQ(files_under(backups + "/SN-0043").size(), 1u);
}

TEST_F(KeepTest, ARowTheHistoryCannotTakeNowWaitsAndIsAddedLater) {
  tq_test::SimRadio radio;
  serve(radio, memory);
  ASSERT_EQ(run("radread", {"--backup-dir", backups, "first.tqp"}, radio).status, 0);
  // Another program holds the database for as long as radwrite waits.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((backups + "/history.sqlite").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  const ProgramRun r = run("radwrite", {"--backup-dir", backups, "radio.tqp"}, radio);
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(last_line(r.err), std::string("radwrite: radio.tqp: ") + WRITTEN) << r.err;
  const std::string said = "radwrite: not added to the service history: history " + backups +
                           "/history.sqlite: database is locked; the row waits in " + backups +
                           "/pending/";
  EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(".row and is added at the next use of the history\n"), std::string::npos)
      << r.err;

  const std::vector<std::string> listed = lines_of(history({}));
  ASSERT_EQ(listed.size(), 2u) << history({});
  EXPECT_EQ(row(2)["outcome"], WRITTEN);
  EXPECT_EQ(row(2)["operation"], "write");
  EXPECT_TRUE(files_under(backups + "/pending").empty());
}

TEST_F(KeepTest, RadhistoryRestoreShowsAsksAndPutsTheBackupBack) {
  tq_test::SimRadio radio;
  serve(radio, memory);
  ASSERT_EQ(last_line(run("radwrite", {"--backup-dir", backups, "radio.tqp"}, radio).err),
            std::string("radwrite: radio.tqp: ") + WRITTEN);
  const std::string written = memory_of(radio);
  ASSERT_NE(written, as_text(memory));

  struct Case {
    std::vector<std::string> args;
    const char* keys;
    int status;
    const char* said;  // the last line of standard error
    bool restored;     // the radio holds its memory from before the write again
  } cases[] = {
      {{"restore", "1"}, "n\n", 3, "radhistory: nothing written", false},
      {{"restore", "1"}, "", 3, "radhistory: nothing written", false},
      {{"restore", "9"}, "", 1, "radhistory: no operation 9 in ", false},
      {{"restore", "NOSUCH"}, "", 1, "radhistory: no backup of a radio with serial NOSUCH", false},
      {{"restore", "1"}, "y\n", 0, "radwrite: ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.keys);
    std::vector<std::string> args = {"--backup-dir", backups, "-p", radio.device()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun r = run("radhistory", args, radio, c.keys);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(last_line(r.err).rfind(c.said, 0), 0u) << r.err;
    EXPECT_EQ(memory_of(radio) == as_text(memory), c.restored);
    if (c.status != 1) {
      EXPECT_NE(r.out.find("The memory of radio SN-0042 as operation 1 read it:"),
                std::string::npos)
          << r.out;
    }
  }
  // The last good backup now: what the restore wrote and read back.
  const ProgramRun again =
      run("radhistory", {"--backup-dir", backups, "restore", SERIAL, "--yes"}, radio);
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("as operation 2 wrote and verified it"), std::string::npos) << again.out;
  EXPECT_TRUE(memory_of(radio) == as_text(memory));
  // The radio held it already: nothing was written, and the row says so.
  std::map<std::string, std::string> held = row(3);
  EXPECT_EQ(held["outcome"], "the radio already holds it, verified (0 of 192 frames written)");
  EXPECT_EQ(held["radio state"], "unchanged");
  EXPECT_EQ(held["sha256 after"], held["sha256 before"]);
}

// The radio aligned again after its last good backup: radhistory restore
// hands the backup to radwrite, which in line mode refuses to undo the
// alignment; the radio keeps it.
TEST_F(KeepTest, RadhistoryRestoreLeavesANewerAlignmentAlone) {
  {
    tq_test::SimRadio radio;
    serve(radio, memory);
    ASSERT_EQ(run("radread", {"--backup-dir", backups, "read.tqp"}, radio).status, 0);
  }
  uint8_t aligned[SIM_MEMORY_SIZE];
  std::memcpy(aligned, memory, SIM_MEMORY_SIZE);
  aligned[6117] = 0xC1;  // high power, low end
  aligned[6119] = 0xC2;  // and the middle
  image_seal_area(*reinterpret_cast<RadioImage*>(aligned), IMAGE_AREA_NAMES);
  tq_test::SimRadio radio;
  serve(radio, aligned);
  const ProgramRun r = run("radhistory", {"--backup-dir", backups, "restore", SERIAL, "--yes"}, radio);
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_EQ(last_line(r.err).rfind("radwrite: ", 0), 0u) << r.err;
  EXPECT_NE(last_line(r.err).find(": refused: the image's tracking data is not the radio's: it "
                                  "would replace the radio's alignment (2 level points differ; "
                                  "--force writes it); nothing written"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(radio.stats().writes, 0);
  EXPECT_TRUE(memory_of(radio) == as_text(aligned)) << "the radio keeps its alignment";
}

TEST_F(KeepTest, RadhistoryCommandLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* said;
  } cases[] = {
      {{"--since", "yesterday"}, 2, "radhistory: not a date (YYYY-MM-DD): yesterday"},
      {{"--show", "0"}, 2, "radhistory: --show takes an operation number: 0"},
      {{"--show", "9"}, 1, "radhistory: no operation 9 in "},
      {{"--bogus"}, 2, "radhistory: unknown option '--bogus'"},
      {{"diff"}, 2, "radhistory: diff takes one or two operation numbers"},
      {{"diff", "1", "2", "3"}, 2, "radhistory: diff takes one or two operation numbers"},
      {{"diff", "x"}, 2, "radhistory: not an operation number: x"},
      {{"diff", "9"}, 2, "radhistory: no operation 9 in "},
      {{"extra"}, 2, "radhistory: unknown command: extra"},
      {{"export"}, 2, "radhistory: export takes --csv"},
      {{"restore"}, 2, "radhistory: restore takes one serial number or operation number"},
      {{"verify", "--serial", "X"}, 2, "radhistory: --serial, --since and --until go with"},
      {{"--since", "2026-12-01"}, 1, "radhistory: no history in "},
      {{"--backup-dir", "/no/such/folder"},
       1,
       "radhistory: no history in /no/such/folder/history.sqlite"},
  };
  for (const Case& c : cases) {
    std::string command = tq_test::shell_quote(dir + "/radhistory") + " --backup-dir " +
                          tq_test::shell_quote(backups);
    // Built step by step: g++ 12 at -O3 takes a one-line sum of strings for
    // an overlapping copy (-Wrestrict).
    for (const std::string& a : c.args) {
      command += ' ';
      command += tq_test::shell_quote(a);
    }
    command += " 2>&1; echo \"status=$?\"";
    const std::string out = tq_test::shell(command);
    std::string status = "status=";
    status += std::to_string(c.status);
    EXPECT_NE(out.find(status), std::string::npos) << command << "\n" << out;
    EXPECT_EQ(out.rfind(c.said, 0), 0u) << out;
  }
}

// Each write's row keeps what it changed, field by field; diff of two rows
// compares the radio as each operation found it.
TEST_F(KeepTest, TheHistoryKeepsWhatEachWriteChanged) {
  tq_test::SimRadio radio;
  serve(radio, memory);
  ASSERT_EQ(last_line(run("radwrite", {"--backup-dir", backups, "radio.tqp"}, radio).err),
            std::string("radwrite: radio.tqp: ") + WRITTEN);
  PersonalityFile pf;
  ASSERT_TRUE(personality_load(file.c_str(), pf));
  personality_set_word(pf, PF_KOSTAR_ID, personality_word(pf, PF_KOSTAR_ID) + 1);
  ASSERT_TRUE(personality_store((dir + "/next.tqp").c_str(), pf));
  ASSERT_EQ(last_line(run("radwrite", {"--backup-dir", backups, "next.tqp"}, radio).err),
            "radwrite: next.tqp: written to the radio and verified (2 of 192 frames written and read back)");

  EXPECT_EQ(history({"diff", "2"}), "kostar.id: 1204 -> 1205\n");
  EXPECT_NE(history({"--show", "2"}).find("changes        1:\n  kostar.id: 1204 -> 1205\n"),
            std::string::npos)
      << history({"--show", "2"});
  // The first write turned a factory radio into the plan.
  const std::string first = history({"diff", "1"});
  EXPECT_NE(first.find("mode 1 \"FIRE\" channel 1: (none) -> tx 154.43000"), std::string::npos)
      << first;
  // Between what the two writes found: the first write's changes.
  EXPECT_EQ(history({"diff", "1", "2"}), first);
  EXPECT_EQ(history({"diff", "2", "2"}), "");
}

TEST_F(KeepTest, EveryReadIsKept) {
  tq_test::SimRadio radio;
  serve(radio, memory);
  const ProgramRun r = run("radread", {"--backup-dir", backups, "back.tqp"}, radio);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(last_line(r.err).rfind("radread: radio read into back.tqp", 0), 0u) << r.err;
  EXPECT_EQ(radio.stats().reads, 1) << "no extra transfer";
  const std::vector<std::string> kept = files_under(backups + "/" + SERIAL);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(kept[0].find("-radread.img"), std::string::npos);
  EXPECT_EQ(read_text(backups + "/" + SERIAL + "/" + kept[0].substr(2)), as_text(memory));
  std::map<std::string, std::string> f = row(1);
  EXPECT_EQ(f["operation"], "read");
  EXPECT_EQ(f["sha256 before"], f["sha256 after"]);
  EXPECT_EQ(f["source"], dir + "/back.tqp") << "a path that holds from anywhere";

  // Without a place for the backup the read still gives its file.
  ASSERT_TRUE(tq_test::write_file(dir + "/blocked", "not a folder"));
  const ProgramRun blocked =
      run("radread", {"--backup-dir", dir + "/blocked/b", "again.tqp"}, radio);
  EXPECT_EQ(blocked.status, 0) << blocked.err;
  EXPECT_NE(blocked.err.find("radread: cannot save the backup in " + dir + "/blocked/b"),
            std::string::npos)
      << blocked.err;
  EXPECT_EQ(read_text(dir + "/again.tqp"), read_text(dir + "/back.tqp"));
}

}  // namespace
