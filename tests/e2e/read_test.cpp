// radread end to end: the program, started as a user would start it, reads
// the simulated radio on a pseudo-terminal (unpaced) with keys on standard
// input. Each test runs a copy of the program in a directory of its own, so
// that a settings file beside it is the test's.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include "reader/convert.h"
#include "sim/sim.h"

extern char** environ;

namespace {

std::string read_text(const std::string& path) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

void write_bytes(const std::string& path, const void* bytes, size_t count) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  ASSERT_EQ(std::fwrite(bytes, 1, count, f), count);
  std::fclose(f);
}

int count_lines(const std::string& text, const std::string& line) {
  int n = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, end - at, line) == 0) ++n;
    at = end + 1;
  }
  return n;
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
  uint8_t* header = image.bytes + image_mode_header_offset(1);
  bits_put(header, MODEHDR_MODE_NUMBER, 2);
  bits_put(header, MODEHDR_NAME_NUMBER, 1);
  image.bytes[IMAGE_NAME_MODE_ENTRIES] = 2;
  std::memcpy(image.bytes + IMAGE_NAME_TABLE, "        LOCAL\0\0\0        ", 24);
  std::memcpy(image.bytes + IMAGE_SERIAL_NUMBER, "TQ4711", 6);
}

struct ProgramRun {
  int status;       // exit status, 128 + signal, or -1 when it did not end
  std::string err;  // standard error
};

class RadreadTest : public ::testing::Test {
 protected:
  SimServer server;
  bool serving = false;
  std::string dir;
  std::string program;
  std::string log;
  uint8_t memory[SIM_MEMORY_SIZE];

  void SetUp() override {
    char pattern[] = "/tmp/radread_e2e.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    program = dir + "/radread";
    log = dir + "/sim.log";
    const char* bin = std::getenv("TQ_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const std::string built = read_text(std::string(bin) + "/radread");
    ASSERT_FALSE(built.empty());
    write_bytes(program, built.data(), built.size());
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    programmed_memory(memory);
  }

  void TearDown() override {
    if (serving) {
      sim_server_stop(&server);
      sim_server_close(&server);
    }
    DIR* d = opendir(dir.c_str());
    if (d != nullptr) {
      while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
          unlink((dir + "/" + e->d_name).c_str());
      }
      closedir(d);
    }
    rmdir(dir.c_str());
  }

  void serve(void (*adjust)(SimOptions&) = nullptr) {
    SimOptions options;
    sim_default_options(&options);
    options.baud = 0;
    std::snprintf(options.log_path, sizeof options.log_path, "%s", log.c_str());
    if (adjust != nullptr) adjust(options);
    ASSERT_EQ(sim_server_open(&server, &options, memory), 1);
    ASSERT_EQ(sim_server_start(&server), 1);
    serving = true;
  }

  // What the radio saw once it has obeyed everything sent to it (idle
  // twice: a chunk just read may still be on its way to the radio).
  // Line settings the program would not choose, so that a port left as the
  // program set it shows.
  void unusual_line_settings(termios* settings) {
    ASSERT_EQ(tcgetattr(server.slave_fd, settings), 0);
    cfsetispeed(settings, B2400);
    cfsetospeed(settings, B2400);
    settings->c_cflag |= PARENB;
    ASSERT_EQ(tcsetattr(server.slave_fd, TCSANOW, settings), 0);
    ASSERT_EQ(tcgetattr(server.slave_fd, settings), 0);
  }

  SimStats stats() {
    SimStats s{};
    sim_server_wait_idle(&server, 1000);
    usleep(50000);
    sim_server_wait_idle(&server, 1000);
    sim_server_snapshot(&server, nullptr, &s);
    return s;
  }

  // Runs the program with `args` (after the program name), `keys` on
  // standard input and TQ_COMn set to the simulated radio for COM `com`.
  ProgramRun run(const std::vector<std::string>& args, const std::string& keys = "", int com = 1,
                 int interrupt_after_ms = -1) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e)
      if (std::strncmp(*e, "TQ_COM", 6) != 0) env_text.push_back(*e);
    const std::string device = serving ? std::string(server.slave_path) : dir + "/no-such-device";
    env_text.push_back("TQ_COM" + std::to_string(com) + "=" + device);
    std::vector<char*> envp;
    for (std::string& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argv_text) argv.push_back(s.data());
    argv.push_back(nullptr);

    const std::string keys_path = dir + "/keys.in";
    const std::string err_path = dir + "/stderr.out";
    write_bytes(keys_path, keys.data(), keys.size());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, keys_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ProgramRun result{-1, ""};
    if (spawned != 0) return result;
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
      if (waited == interrupt_after_ms) kill(pid, SIGINT);
      if (waited > 60000) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      usleep(10000);
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
    result.err = read_text(err_path);
    unlink(keys_path.c_str());
    unlink(err_path.c_str());
    return result;
  }

  std::string expected_file() {
    static PersonalityFile file;
    ConvertContext context;
    convert_image(*reinterpret_cast<const RadioImage*>(memory), "10", file, context);
    return std::string(reinterpret_cast<const char*>(personality_bytes(file)), PERS_SIZE);
  }

  // Names in the directory other than the program, the keys and the log.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != ".." && name != "radread" && name != "sim.log")
        names.push_back(name);
    }
    closedir(d);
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
  EXPECT_EQ(count_lines(events, "G2"), 1);
  EXPECT_EQ(count_lines(events, "G7"), 1);
  EXPECT_EQ(count_lines(events, "G9"), 1);
  EXPECT_EQ(count_lines(events, "pulse"), 0);
  EXPECT_EQ(s.reads, 1);
  EXPECT_EQ(s.ends, 1);
  EXPECT_EQ(s.writes, 0);

  // The status boxes in order, the progress not as lines of its own, and
  // the outcome as the last line.
  size_t at = 0;
  for (const char* box : {"Beginning radio handshake sequence.", "Reading radio personality.",
                          "Converting options", "Converting modes", "Converting channels",
                          "Recovering named data", "radread: radio read into radio.pf"}) {
    const size_t found = r.err.find(box, at);
    ASSERT_NE(found, std::string::npos) << box << " in\n" << r.err;
    at = found;
  }
  EXPECT_EQ(r.err.find("Reading radio personality."),
            r.err.rfind("Reading radio personality."));
  EXPECT_NE(r.err.find("(3 channels)"), std::string::npos) << r.err;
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

TEST_F(RadreadTest, ExistingFileAskedAboutFirst) {
  struct Case {
    const char* keys;
    bool replaced;
  } cases[] = {
      {"N", false}, {"n", false}, {"x\nq n", false},
      {"", false},  // input ended: taken as "N"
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
    EXPECT_NE(r.err.find("File exists. Press 'Y' to overwrite, 'N' to quit."), std::string::npos);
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

  termios after{};
  ASSERT_EQ(tcgetattr(server.slave_fd, &after), 0);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

TEST_F(RadreadTest, BrokenReadKeepsTheOldFile) {
  void (*faults[])(SimOptions&) = {
      [](SimOptions& o) { o.stall_after = 3000; },  // the radio stops in the middle
      [](SimOptions& o) { o.corrupt_at = 777; },    // a character that is not hex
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
    sim_server_stop(&server);
    sim_server_close(&server);
    serving = false;
  }
}

TEST_F(RadreadTest, InterruptedReadKeepsTheOldFileAndRestoresThePort) {
  serve([](SimOptions& o) { o.baud = 9600; });  // a read of about 13 s
  termios before{};
  unusual_line_settings(&before);
  const std::string path = dir + "/radio.pf";
  write_bytes(path, "old", 3);
  const ProgramRun r = run({"radio.pf"}, "Y", 1, 1500);
  EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
  EXPECT_EQ(read_text(path), "old");
  EXPECT_EQ(leftovers(), std::vector<std::string>{"radio.pf"});
  termios after{};
  ASSERT_EQ(tcgetattr(server.slave_fd, &after), 0);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

TEST_F(RadreadTest, FileThatCannotBeCreated) {
  serve();
  const ProgramRun r = run({"no-such-directory/radio.pf"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("radread: cannot write no-such-directory/radio.pf"), std::string::npos)
      << r.err;
  EXPECT_EQ(stats().ends, 1) << "the radio was read and released";
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(RadreadTest, MissingDeviceAndMissingName) {
  // No radio attached: COM1 names a device that does not exist; it fails at
  // once, with no handshake.
  ProgramRun r = run({"radio.pf"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("radread: cannot open COM1"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("Beginning radio handshake sequence."), std::string::npos);
  EXPECT_TRUE(leftovers().empty());

  r = run({});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("usage: radread personality-file", 0), 0u) << r.err;
}

}  // namespace
