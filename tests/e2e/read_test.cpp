// radread end to end: the program, started as a user would start it, reads
// the simulated radio on a pseudo-terminal (unpaced) with keys on standard
// input. Each test runs a copy of the program in a directory of its own, so
// that a settings file beside it is the test's.
#include <gtest/gtest.h>

#include <signal.h>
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

namespace {

using tq_test::count_lines;
using tq_test::ProgramRun;
using tq_test::read_text;

// Occurrences of `what` in `text`.
int count_text(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

void write_bytes(const std::string& path, const void* bytes, size_t count) {
  ASSERT_TRUE(tq_test::write_file(path, bytes, count));
}

// A radio of type 3 on range 2 with two modes and three channels, one with
// a tone, one with a digital code, one receive-only, and a named mode.
void programmed_memory(uint8_t* memory) {
  ASSERT_EQ(sim_factory_memory(memory, 3, 2), 1);
  RadioImage& image = *reinterpret_cast<RadioImage*>(memory);
  const int first = IMAGE_CHANNEL_AREA;
  const int counts[2] = {2, 1};
  for (int i = 0, record = first; i < 2; ++i) {
    const int entry = image_mode_entry_offset(i);
    image.bytes[entry + MODETAB_COUNT] = static_cast<uint8_t>(counts[i]);
    image_put_word(image, entry + MODETAB_FIRST, static_cast<unsigned>(record));
    record += IMAGE_RECORD_SIZE * counts[i];
  }
  for (int r = 0; r < 3; ++r) {
    uint8_t* rec = image.bytes + first + IMAGE_RECORD_SIZE * r;
    const double rx = 410.0 + 0.025 * r;
    chrec_put_rx_divider(rec, divider_of_frequency(2, receive_oscillator(2, rx)));
    if (r != 2) chrec_put_tx_divider(rec, divider_of_frequency(2, rx));
    if (r == 0) guard_encode_transmit(rec, GUARD_TONE, 1000);
    if (r == 1) guard_encode_receive(rec, 2, GUARD_DIGITAL, 23);
    image_seal_record(rec);
  }
  bits_put(image.bytes + image_mode_header_offset(0), MODEHDR_MODE_NUMBER, 1);  // unnamed
  uint8_t* header = image.bytes + image_mode_header_offset(1);
  bits_put(header, MODEHDR_MODE_NUMBER, 2);
  bits_put(header, MODEHDR_NAME_NUMBER, 1);
  image.bytes[IMAGE_NAME_MODE_ENTRIES] = 2;
  std::memcpy(image.bytes + IMAGE_NAME_TABLE, "        LOCAL\0\0\0        ", 24);
  std::memcpy(image.bytes + IMAGE_SERIAL_NUMBER, "TQ4711", 6);
  image_seal_all(image);  // as a programmed radio holds it: its areas add up
}

class RadreadTest : public ::testing::Test {
 protected:
  tq_test::TempDir tmp{"radread_e2e.", "/tmp"};
  tq_test::SimRadio radio;
  const std::string dir = tmp.path();
  const std::string program = dir + "/radread";
  const std::string log = dir + "/sim.log";
  uint8_t memory[SIM_MEMORY_SIZE];

  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    ASSERT_NE(std::getenv("TQ_BIN_DIR"), nullptr);
    ASSERT_TRUE(tq_test::copy_program("radread", program));
    programmed_memory(memory);
  }

  void serve(void (*adjust)(SimOptions&) = nullptr) {
    SimOptions options;
    sim_default_options(&options);
    options.baud = 0;
    std::snprintf(options.log_path, sizeof options.log_path, "%s", log.c_str());
    if (adjust != nullptr) adjust(options);
    ASSERT_TRUE(radio.start(options, memory));
  }

  // Line settings the program would not choose, so that a port left as the
  // program set it shows.
  void unusual_line_settings(termios* settings) { radio.unusual_line_settings(settings); }

  // What the radio saw once it has obeyed everything sent to it.
  SimStats stats() { return radio.stats(); }

  // Runs the program with `args` (after the program name), `keys` on
  // standard input and TQ_COMn set to the simulated radio for COM `com`;
  // interrupted (SIGINT) once it has said `interrupt_on`.
  ProgramRun run(const std::vector<std::string>& args, const std::string& keys = "", int com = 1,
                 const std::string& interrupt_on = "") {
    const std::string device =
        radio.serving() ? std::string(radio.device()) : dir + "/no-such-device";
    return tq_test::run_program({.program = program,
                                 .args = args,
                                 .dir = dir,
                                 .keys = keys,
                                 .unset = {"TQ_COM"},
                                 .env = {"TQ_COM" + std::to_string(com) + "=" + device},
                                 .interrupt_on = interrupt_on});
  }

  // The file radread must make of programmed_memory, written out by hand
  // from the conversion rules: the raster of range 2 is 392.9875 MHz + code
  // * 0.00125, records whose byte 16 is 0 read as Tne, Lit and Tq set, and
  // the zero option bytes give only the power-up beep (byte 14 bit 7 clear)
  // and the KO format for all eight mode table entries (byte 6 bit 4 clear).
  std::string expected_file() {
    std::string file(PERS_SIZE, '\0');
    auto put = [&file](int offset, std::initializer_list<int> bytes) {
      for (int b : bytes) file[size_t(offset++)] = char(b);
    };
    auto text = [&file](int offset, const char* s) {
      file.replace(size_t(offset), std::strlen(s), s);
    };
    // Mode 1 channel 1: 410.0 MHz both ways = code 13610 (0x352A); a
    // 100.0 Hz transmit tone (1000 = 0x3E8, with Tne 0x13E8), kind 2; Lit;
    // kinds 0x12 (transmit tone, Tq).
    put(0, {0x2A, 0x35, 0x2A, 0x35, 0xE8, 0x13, 0x00, 0x10, 0x12});
    text(15, "      ");  // no name number: the six blanks of the blank entry
    // Mode 1 channel 2: 410.025 MHz = 13630 (0x353E); receive code 023 read
    // through its partner's word on range 2 (0x17 | Lit = 0x1017), kind 1.
    put(22, {0x3E, 0x35, 0x3E, 0x35, 0x00, 0x10, 0x17, 0x10, 0x14});
    text(22 + 15, "      ");
    // Mode 2 channel 1: receive only, 410.05 MHz = 13650 (0x3552).
    put(1418, {0x00, 0x00, 0x52, 0x35, 0x00, 0x10, 0x00, 0x10, 0x10});
    text(1418 + 15, "      ");
    text(1418 + 1408, "LOCAL");  // mode 2's header gives name number 1
    put(11716, {0xFF});          // KO Fmt for every entry
    text(11722, "TQ4711");
    put(11736, {3});     // channels converted
    put(11748, {0x10});  // power-up beep
    put(11749, {2, 3});  // range 2, type 3
    text(11762, "10");   // the revision the radio answered (1, 0)
    return file;
  }

  // Names in the directory other than the program, the keys and the log.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const std::string& name : tq_test::directory_names(dir))
      if (name != "radread" && name != "sim.log") names.push_back(name);
    return names;
  }
};

TEST_F(RadreadTest, ReadsTheRadioIntoANewFile) {
  serve();
  const ProgramRun r = run({"radio.pf"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_text(dir + "/radio.pf"), expected_file());
  EXPECT_EQ(leftovers(), std::vector<std::string>{"radio.pf"});

  // One handshake, the revision, one "G7", one "G9", nothing else.
  const SimStats s = stats();
  const std::string events = read_text(log);
  EXPECT_EQ(count_lines(events, "wake"), 1) << events;
  EXPECT_EQ(count_lines(events, "prompt"), 1);
  EXPECT_EQ(count_lines(events, "G2"), 2);
  EXPECT_EQ(count_lines(events, "G7"), 1);
  EXPECT_EQ(count_lines(events, "G9"), 1);
  EXPECT_EQ(count_lines(events, "pulse"), 0);
  EXPECT_EQ(s.reads, 1);
  EXPECT_EQ(s.ends, 1);
  EXPECT_EQ(s.writes, 0);

  // The status boxes in order, the read's progress as its lines (into a
  // file: one at each tenth reached, the end among them), and the outcome
  // as the last line.
  size_t at = 0;
  for (const char* box : {"Beginning radio handshake sequence.", "Reading radio personality.",
                          "Converting options", "Converting modes", "Converting channels",
                          "Recovering named data", "radread: radio read into radio.pf"}) {
    const size_t found = r.err.find(box, at);
    ASSERT_NE(found, std::string::npos) << box << " in\n" << r.err;
    at = found;
  }
  EXPECT_EQ(count_text(r.err, "Reading radio personality.  Please Stand By."), 1);
  EXPECT_EQ(count_text(r.err, "Reading radio personality.  100%\n"), 1) << r.err;
  EXPECT_NE(r.err.find("(3 channels)"), std::string::npos) << r.err;
}

// --image keeps the memory as it was read, instead of the personality or
// beside it, under the personality file's rules.
TEST_F(RadreadTest, ImageKeepsTheMemoryAsRead) {
  serve();
  const std::string image(reinterpret_cast<const char*>(memory), SIM_MEMORY_SIZE);
  ProgramRun r = run({"--image", "radio.img"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_text(dir + "/radio.img"), image);
  EXPECT_EQ(leftovers(), std::vector<std::string>{"radio.img"});
  EXPECT_NE(r.err.find("radread: radio read into radio.img (its whole memory, a radio image)\n"),
            std::string::npos)
      << r.err;

  // Both from one read; the existing image is asked about first.
  r = run({"--image", "radio.img", "radio.pf"}, "y");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_text(dir + "/radio.img"), image);
  EXPECT_EQ(read_text(dir + "/radio.pf"), expected_file());
  const size_t both = r.err.find("radread: radio read into radio.img");
  EXPECT_NE(both, std::string::npos) << r.err;
  EXPECT_NE(r.err.find("radread: radio read into radio.pf (3 channels)\n", both), std::string::npos)
      << r.err;
  EXPECT_EQ(stats().reads, 2);

  // Refused before the radio is woken; nothing changes.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } refusals[] = {
      {{"--image", "radio.pf", "radio.pf"}, 2, "--image and the personality-file name one file"},
      {{"--image", "./radio.pf", "radio.pf"}, 2, "--image and the personality-file name one file"},
      {{"--image", "no-such-folder/radio.img"}, 1, "cannot write no-such-folder/radio.img"},
      {{"--image", "."}, 1, ". is not a regular file; the radio was not read"},
      {{"--image", "radio.img"}, 0, "radio.img kept; the radio was not read"},
  };
  for (const auto& c : refusals) {
    r = run(c.args, "n");
    EXPECT_EQ(r.status, c.status) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  EXPECT_EQ(stats().wakes, 2);
  EXPECT_EQ(read_text(dir + "/radio.img"), image);
  EXPECT_EQ(read_text(dir + "/radio.pf"), expected_file());
}

TEST_F(RadreadTest, PortFromTheSettingsFile) {
  serve();
  const uint8_t settings[7] = {'Z', 'A', 'N', 0, 2, 0x80, 0};
  write_bytes(dir + "/zantq.ovr", settings, sizeof settings);
  const ProgramRun r = run({"radio.pf"}, "", 2);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_text(dir + "/radio.pf"), expected_file());
  unlink((dir + "/zantq.ovr").c_str());
}

// A settings file that cannot be used is named after the screen, before
// the outcome line; the radio is then on COM1.
TEST_F(RadreadTest, BrokenSettingsFileIsNamed) {
  serve();
  write_bytes(dir + "/zantq.ovr", "ZAN", 3);
  const ProgramRun r = run({"radio.pf"});
  EXPECT_EQ(r.status, 0) << r.err;
  const size_t warning =
      r.err.find("radread: warning: " + dir + "/zantq.ovr holds 3 bytes, not 7; it is not used\n");
  ASSERT_NE(warning, std::string::npos) << r.err;
  EXPECT_NE(r.err.find("radread: radio read into radio.pf", warning), std::string::npos) << r.err;
  unlink((dir + "/zantq.ovr").c_str());
}

// -p names the device over both: the settings file says COM2, TQ_COM1 and
// TQ_COM2 name devices that do not exist.
TEST_F(RadreadTest, PortOptionWinsOverTheSettingsFileAndTheEnvironment) {
  serve();
  const uint8_t settings[7] = {'Z', 'A', 'N', 0, 2, 0, 0};
  write_bytes(dir + "/zantq.ovr", settings, sizeof settings);
  const ProgramRun r =
      tq_test::run_program({.program = program,
                            .args = {"--port", radio.device(), "radio.pf"},
                            .dir = dir,
                            .unset = {"TQ_COM"},
                            .env = {"TQ_COM1=" + dir + "/none1", "TQ_COM2=" + dir + "/none2"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_text(dir + "/radio.pf"), expected_file());
  unlink((dir + "/zantq.ovr").c_str());
}

TEST_F(RadreadTest, ExistingFileAskedAboutFirst) {
  struct Case {
    const char* keys;
    bool replaced;
  } cases[] = {
      {"N", false}, {"n", false},   {"x\nq n", false}, {"", false},  // input ended: taken as "N"
      {"Y", true},  {"a\ny", true},
  };
  serve();
  const std::string old_text = "an older personality file";
  for (const Case& c : cases) {
    const std::string path = dir + "/radio.pf";
    write_bytes(path, old_text.data(), old_text.size());
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    const long reads_before = stats().reads;
    const ProgramRun r = run({"radio.pf"}, c.keys);
    EXPECT_EQ(r.status, 0) << c.keys << "\n" << r.err;
    // The box names the file on its second line.
    EXPECT_NE(
        r.err.find(
            "File exists. Press 'Y' to overwrite, 'N' to quit.  radio.pf  Please enter choice."),
        std::string::npos)
        << r.err;
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    if (c.replaced) {
      EXPECT_EQ(read_text(path), expected_file()) << c.keys;
      EXPECT_EQ(info.st_mode & 0777, 0640u) << "permissions kept";
      EXPECT_EQ(stats().reads, reads_before + 1);
    } else {
      EXPECT_EQ(read_text(path), old_text) << c.keys;
      EXPECT_EQ(stats().reads, reads_before) << "the radio is not read";
      EXPECT_NE(r.err.find("radread: radio.pf kept"), std::string::npos) << r.err;
    }
    EXPECT_EQ(leftovers(), std::vector<std::string>{"radio.pf"});
  }
}

TEST_F(RadreadTest, SilentRadioLeavesNoFileAndThePortAsItWas) {
  serve([](SimOptions& o) { o.silent = 1; });
  termios before{};
  unusual_line_settings(&before);

  const ProgramRun r = run({"radio.pf"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Error - Check Connections. Recycle power on radio."), std::string::npos);
  EXPECT_NE(r.err.find("radread: no answer from the radio; no file written"), std::string::npos)
      << r.err;
  EXPECT_TRUE(leftovers().empty());
  const SimStats s = stats();
  EXPECT_EQ(s.wakes, 12);
  EXPECT_EQ(s.ends, 0) << "no G9 after a failed transfer";

  radio.expect_line_settings(before);
}

TEST_F(RadreadTest, BrokenReadKeepsTheOldFile) {
  void (*faults[])(SimOptions&) = {
      [](SimOptions& o) { o.stall_after = 3000; },  // the radio stops in the middle
      [](SimOptions& o) { o.vanish_after = 3000; },  // the cable is pulled in the middle
  };
  for (auto fault : faults) {
    serve(fault);
    const std::string path = dir + "/radio.pf";
    write_bytes(path, "old", 3);
    const ProgramRun r = run({"radio.pf"}, "Y");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Read failed. Check Connection."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("radread: the read of the radio failed part way"), std::string::npos);
    EXPECT_EQ(read_text(path), "old");
    EXPECT_EQ(leftovers(), std::vector<std::string>{"radio.pf"});
    EXPECT_EQ(stats().ends, 0);
    unlink(path.c_str());
    radio.stop();
  }
}

TEST_F(RadreadTest, InterruptedReadKeepsTheOldFileAndRestoresThePort) {
  serve([](SimOptions& o) { o.baud = 9600; });  // a read of about 13 s
  termios before{};
  unusual_line_settings(&before);
  const std::string path = dir + "/radio.pf";
  write_bytes(path, "old", 3);
  const ProgramRun r = run({"radio.pf"}, "Y", 1, "Reading radio personality.");
  EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
  EXPECT_NE(r.err.find("radread: interrupted; no file written, an old one is kept"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_text(path), "old");
  EXPECT_EQ(leftovers(), std::vector<std::string>{"radio.pf"});
  termios after{};
  ASSERT_EQ(tcgetattr(radio.server().slave_fd, &after), 0);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

TEST_F(RadreadTest, FileThatCannotBeCreated) {
  serve();
  const ProgramRun r = run({"no-such-directory/radio.pf"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(
      r.err.find(
          "radread: cannot write no-such-directory/radio.pf: No such file or directory; the radio "
          "was not read"),
      std::string::npos)
      << r.err;
  // Found before the radio is read, not after it.
  EXPECT_EQ(stats().reads, 0);
  EXPECT_EQ(stats().wakes, 0);
  EXPECT_TRUE(leftovers().empty());

  // A loop of links is refused as early.
  ASSERT_EQ(symlink("b.pf", (dir + "/a.pf").c_str()), 0);
  ASSERT_EQ(symlink("a.pf", (dir + "/b.pf").c_str()), 0);
  const ProgramRun loop = run({"a.pf"}, "Y");
  EXPECT_EQ(loop.status, 1);
  EXPECT_NE(
      loop.err.find(
          "radread: cannot write a.pf: Too many levels of symbolic links; the radio was not read"),
      std::string::npos)
      << loop.err;
  EXPECT_EQ(stats().reads, 0);
}

TEST_F(RadreadTest, ALinkIsFollowedOnlyToTheUsersOwnFile) {
  // Root, in a shared folder, answers 'Y': a link of another user, or one to
  // another's file, must not have that file replaced.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own files as another user";
  serve();
  ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
  const std::string secret = dir + "/passwd";
  ASSERT_TRUE(tq_test::write_file(secret, "root:x:0:0"));
  const std::string theirs = dir + "/theirs.pf";
  ASSERT_TRUE(tq_test::write_file(theirs, "nobody's"));
  ASSERT_EQ(chown(theirs.c_str(), tq_test::NOBODY, tq_test::NOBODY), 0);
  ASSERT_EQ(symlink(secret.c_str(), (dir + "/planted.pf").c_str()), 0);
  ASSERT_EQ(lchown((dir + "/planted.pf").c_str(), tq_test::NOBODY, tq_test::NOBODY), 0);
  ASSERT_EQ(symlink(theirs.c_str(), (dir + "/to-theirs.pf").c_str()), 0);
  for (const char* name : {"planted.pf", "to-theirs.pf"}) {
    SCOPED_TRACE(name);
    const ProgramRun r = run({name}, "Y");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(std::string("radread: ") + name + " is a link to "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("belongs to another user: it is not followed; the radio was not read"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(stats().wakes, 0) << "the radio was touched";
  }
  EXPECT_EQ(read_text(secret), "root:x:0:0");
  EXPECT_EQ(read_text(theirs), "nobody's");

  // The user's own link: the question names the file it leads to, and 'Y'
  // replaces that file, the link staying a link.
  const std::string own = dir + "/own.pf";
  ASSERT_TRUE(tq_test::write_file(own, "old"));
  ASSERT_EQ(symlink("own.pf", (dir + "/mine.pf").c_str()), 0);
  const ProgramRun r = run({"mine.pf"}, "Y");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("File exists. Press 'Y' to overwrite, 'N' to quit.  mine.pf is a link to "
                       "own.pf"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_text(own), expected_file());
  struct stat info;
  ASSERT_EQ(lstat((dir + "/mine.pf").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
}

TEST_F(RadreadTest, OnlyARegularFileIsReplaced) {
  serve();
  const std::string fifo = dir + "/radio.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir + "/radio.dir").c_str(), 0700), 0);
  for (const char* name : {"radio.fifo", "radio.dir"}) {
    SCOPED_TRACE(name);
    const ProgramRun r = run({name}, "Y");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(std::string("radread: ") + name + " is not a regular file"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(stats().wakes, 0) << "the radio was touched";
  }
  struct stat info;
  ASSERT_EQ(stat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(RadreadTest, MissingDeviceAndMissingName) {
  // No radio attached: COM1 names a device that does not exist; it fails at
  // once, with no handshake.
  ProgramRun r = run({"radio.pf"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("radread: cannot open COM1"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Beginning radio handshake sequence."), std::string::npos);
  EXPECT_TRUE(leftovers().empty());
  // A device given with -p is named as given.
  r = run({"-p", "/dev/tq-no-such-cable", "radio.pf"});
  EXPECT_NE(r.err.find("radread: cannot open /dev/tq-no-such-cable: "), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("COM1"), std::string::npos) << r.err;

  r = run({});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("radread: no personality-file given\nusage: radread [-p DEVICE]", 0), 0u)
      << r.err;
}

}  // namespace
