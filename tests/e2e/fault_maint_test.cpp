// Each radmaint service screen against a radio or a port that fails, on the
// headless screen: the screen shows the message that says what happened and
// waits for its key, comes back within its time-outs with the key table and
// the port as they were, sends "G9" where its rules say, and writes nothing
// into the radio.
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>

#include "maint/calibration.h"
#include "maint/tracking.h"
#include "tests/maint/fixture.h"
#include "tests/maint/recon_fixture.h"
#include "tests/support/program_run.h"

using namespace maint_keys;

namespace {

using tq_test::NOBODY;

// A screen and how it meets the radio.
struct Screen {
  const char* name;
  int (*run)();
  std::vector<uint8_t> (*memory)();
  long read_middle;             // a reply character inside the screen's read
  int ends_after_failed_read;   // "G9" after a read that failed
  std::vector<int> write_keys;  // from the opened screen to a write, its failure's key, out
  bool whole_read = false;      // the screen reads the whole memory ("G7")
};

void PrintTo(const Screen& screen, std::ostream* out) { *out << screen.name; }

std::vector<uint8_t> system_radio() {
  const RadioImage image = fixture_system_radio();
  return std::vector<uint8_t>(image.bytes, image.bytes + IMAGE_SIZE);
}

template <uint8_t TYPE_RANGE>
std::vector<uint8_t> patterned() {
  std::vector<uint8_t> m(IMAGE_SIZE);
  sim_factory_memory(m.data(), 0, (TYPE_RANGE & 0x0F) > 10 ? 10 : TYPE_RANGE & 0x0F);
  std::vector<uint8_t> tracking(m.begin() + IMAGE_TRACKING, m.begin() + IMAGE_TRACKING + 32);
  for (int i = 0; i < IMAGE_SIZE; i++) m[size_t(i)] = static_cast<uint8_t>(i * 7 + 3);
  for (int i = 0; i < 32; i++)
    if (tracking[size_t(i)] != 0) m[size_t(IMAGE_TRACKING + i)] = tracking[size_t(i)];
  m[0] = TYPE_RANGE;
  return m;
}

// Reply characters: "G2" 4, then "G7" 12289 (Reconfigure), the prepare's
// "G4" pair 2 + 64 (Tracking, Calibration) or "G4" of 68 bytes (Initialize).
const Screen SCREENS[] = {
    {"Reconfigure", reconfigure_screen, system_radio, 8 + 3000, 0, {DOWN, F(5), ENTER, F(10)},
     true},
    {"Tracking", tracking_screen, patterned<0x19>, 8 + 2 + 30, 0, {F(5), F(1), ENTER, F(10)}},
    {"Talkaround", tracking_screen, patterned<0x2A>, 8 + 2 + 30, 0, {F(5), F(1), ENTER, F(10)}},
    {"Calibration", calibration_screen, patterned<0x14>, 8 + 2 + 30, 0, {F(1), ENTER}},
    {"Initialize", initialize_screen, patterned<0x21>, 8 + 60, 1, {F(5), ENTER, F(10)}},
};

struct Fault {
  const char* what;
  void (*set)(SimOptions&, long read_middle);
  const char* message;  // shown while the screen waits
  bool in_write;        // the screen opens and the fault meets its write
  bool gone;            // the radio vanishes: nothing more reaches it
  bool broken_reply = false;  // one character breaks a reply: a whole-memory read reads again
};

const Fault FAULTS[] = {
    {"a stall in the middle of the read", [](SimOptions& o, long at) { o.stall_after = at; },
     "Read failed. Check Connection.", false, false},
    {"a corrupted character in the read", [](SimOptions& o, long at) { o.corrupt_at = at; },
     "Read failed. Check Connection.", false, false, true},
    {"a character lost in the read", [](SimOptions& o, long at) { o.drop_at = at; },
     "Read failed. Check Connection.", false, false, true},
    {"unplugged in the middle of the read", [](SimOptions& o, long at) { o.vanish_after = at; },
     "Read failed. Check Connection.", false, true},
    // Without a backup the tracking write reads what the radio holds first:
    // that read fails, or else the frame.
    {"a line that stops taking characters at the write",
     [](SimOptions& o, long) { o.hold_from_prompt = 2; }, " failed. Check Connection.", true,
     false},
};

class MaintFaultRun : public MaintRadio {
 protected:
  std::string seen;  // every screen shown while a key was awaited

  static void record(void* context) {
    std::string& text = *static_cast<std::string*>(context);
    char row[TERM_COLUMNS + 1];
    for (int r = 0; r < TERM_ROWS; r++) {
      text += term_headless_text(r, 0, TERM_COLUMNS, row);
      text += '\n';
    }
  }

  void begin(const Screen& s, void (*set)(SimOptions&, long)) {
    seen.clear();
    start(s.memory());
    if (set != nullptr) {
      pthread_mutex_lock(&server_.lock);
      set(server_.radio.options, s.read_middle);
      pthread_mutex_unlock(&server_.lock);
    }
    term_headless_set_read_hook(record, &seen);
  }

  void end() {
    term_headless_set_read_hook(nullptr, nullptr);
    TearDown();
    server_open_ = false;
  }

  int count(const std::vector<std::string>& lines, const char* line) {
    int n = 0;
    for (const std::string& l : lines) n += l == line ? 1 : 0;
    return n;
  }
};

class MaintFault : public MaintFaultRun, public ::testing::WithParamInterface<Screen> {};

TEST_P(MaintFault, RadioFaults) {
  const Screen& s = GetParam();
  const std::vector<uint8_t> before = s.memory();
  for (const Fault& f : FAULTS) {
    SCOPED_TRACE(f.what);
    // Reconfigure's whole-memory read takes such a reply again and opens
    // (the transfer and radread tests follow that read).
    if (f.broken_reply && s.whole_read) continue;
    begin(s, f.set);
    // Line settings no screen would choose, to see them put back.
    termios line{};
    ASSERT_EQ(tcgetattr(server_.slave_fd, &line), 0);
    cfsetospeed(&line, B2400);
    cfsetispeed(&line, B2400);
    line.c_cflag |= PARENB;
    ASSERT_EQ(tcsetattr(server_.slave_fd, TCSANOW, &line), 0);
    ASSERT_EQ(tcgetattr(server_.slave_fd, &line), 0);
    std::vector<int> script = f.in_write ? s.write_keys : std::vector<int>{ENTER};
    term_headless_feed(script.data(), static_cast<int>(script.size()));
    s.run();
    EXPECT_EQ(term_headless_keys_left(), 0) << "the message waited for its key";
    EXPECT_NE(seen.find(f.message), std::string::npos) << seen;
    expect_clean_exit();
    SimStats stats{};
    const std::vector<std::string> log = radio_log();
    EXPECT_EQ(radio_memory(&stats), before) << "nothing is written";
    EXPECT_EQ(stats.writes, 0);
    int ends = f.in_write ? 1 : (f.gone ? 0 : s.ends_after_failed_read);
    EXPECT_EQ(count(log, "G9"), ends);
    if (!f.gone) {
      termios after{};
      ASSERT_EQ(tcgetattr(server_.slave_fd, &after), 0);
      EXPECT_EQ(after.c_cflag, line.c_cflag);
      EXPECT_EQ(after.c_iflag, line.c_iflag);
      EXPECT_EQ(after.c_lflag, line.c_lflag);
      EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&line));
    }
    end();
  }
}

// An Initialize write of three frames with pauses between them: the radio
// hangs up on the first, whose read-back finds the device gone.
TEST_F(MaintFaultRun, InitializeUnpluggedDuringTheWrite) {
  const Screen& s = SCREENS[4];
  ASSERT_EQ(std::string(s.name), "Initialize");
  begin(s, [](SimOptions& o, long) { o.vanish_at_write = 1; });
  term_headless_feed(s.write_keys.data(), static_cast<int>(s.write_keys.size()));
  s.run();
  EXPECT_EQ(term_headless_keys_left(), 0);
  EXPECT_NE(seen.find("Read failed. Check Connection."), std::string::npos) << seen;
  expect_clean_exit();
  end();
}

TEST_P(MaintFault, PortInUse) {
  const Screen& s = GetParam();
  begin(s, nullptr);
  const int holder = open(server_.slave_path, O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  keys({ENTER});
  s.run();
  close(holder);
  EXPECT_EQ(term_headless_keys_left(), 0);
  EXPECT_NE(seen.find("Failed to initialize Comm Port."), std::string::npos) << seen;
  EXPECT_NE(seen.find("port in use by another program"), std::string::npos) << seen;
  expect_clean_exit();
  EXPECT_TRUE(radio_log().empty()) << "the radio was never woken";
  end();
}

// The device may not be opened; the screen runs in a child (as nobody when
// we are root) and reports what it saw through its exit status.
TEST_P(MaintFault, DeviceWithoutPermission) {
  const Screen& s = GetParam();
  begin(s, nullptr);
  // Root drops to nobody on a device only root may use; anyone else stays
  // on a device nobody may use.
  const bool root = geteuid() == 0;
  ASSERT_EQ(chmod(server_.slave_path, root ? 0600 : 0), 0);
  keys({ENTER});
  const pid_t child = fork();
  if (child == 0) {
    if (root && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
      _exit(100);
    s.run();
    int status = 0;
    if (seen.find("Failed to initialize Comm Port.") == std::string::npos) status |= 1;
    if (seen.find("permission denied") == std::string::npos) status |= 2;
    if (term_headless_keys_left() != 0) status |= 4;
    if (maint_session_port().fd != -1) status |= 8;
    _exit(status);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 no open message, 2 no reason, 4 keys left, 8 port open";
  EXPECT_TRUE(radio_log().empty());
  end();
}

INSTANTIATE_TEST_SUITE_P(Screens, MaintFault, ::testing::ValuesIn(SCREENS),
                         [](const ::testing::TestParamInfo<Screen>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
