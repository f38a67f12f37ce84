// The settings file: where it is looked for and what each program takes.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "settings/port.h"
#include "settings/settings.h"
#include "gtest/gtest.h"

namespace {

// Checks how the settings file is found and read, and how its COM number becomes a device. The
// fixture gives each of its tests a fresh temporary directory; the tests write raw bytes there,
// call a loader on that directory and compare the struct it filled. One loader brings the port
// into range and reads a verify switch, while the maintenance loader hands the same bytes over as
// they are. The directory and port tests need no files and use plain TEST. Environment variables
// belong to the whole process, so the tests that set them restore or unset them before they end.
class SettingsTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the six X in place, so this must be a writable array; after SetUp it holds
  // the real name.
  char directory[64] = "/tmp/tq_settingsXXXXXX";

  void SetUp() override { ASSERT_NE(mkdtemp(directory), nullptr); }
  void TearDown() override {
    // rmdir removes only an empty directory, so the file goes first. A test that makes further
    // files or directories has to remove them itself.
    unlink(path().c_str());
    rmdir(directory);
  }
  std::string path() const { return std::string(directory) + "/zantq.ovr"; }
  void write(const std::string& bytes) const {
    FILE* file = fopen(path().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
  }
};

// Builds the seven bytes of a settings file: a four-byte signature with its NUL, then port, flags
// and range. The length 4 is given because the string would otherwise end before the NUL.
// record(2, 0x80) gives 5A 41 4E 00 02 80 00.
std::string record(uint8_t port, uint8_t flags, uint8_t range = 0) {
  std::string bytes("ZAN\0", 4);
  bytes += static_cast<char>(port);
  bytes += static_cast<char>(flags);
  bytes += static_cast<char>(range);
  return bytes;
}

TEST_F(SettingsTest, WriterAndReaderTakeThePortAndTheVerifySwitch) {
  struct Case {
    std::string file;  // "" = no file
    int loaded;
    int port;
    int skip;
  };
  // Only the top bit of the flags byte skips the verify: 0x80 and 0xFF give 1, 0x7F gives 0. Ports
  // 0, 5 and 255 fall back to 1 while the file still counts as loaded.
  const Case cases[] = {
      {"", 0, 1, 0},
      {record(2, 0x00), 1, 2, 0},
      {record(3, 0x00), 1, 3, 0},
      {record(4, 0x80), 1, 4, 1},
      {record(1, 0x7F), 1, 1, 0},
      {record(0, 0x00), 1, 1, 0},  // outside 1-4: COM1
      {record(5, 0xFF), 1, 1, 1},
      {record(255, 0x00), 1, 1, 0},
      {std::string("ZAN\0\2", 5), 0, 1, 0},  // short: not a settings file
  };
  for (const Case& c : cases) {
    unlink(path().c_str());
    if (!c.file.empty()) write(c.file);
    // No case expects 9, so a field the loader left alone would show, also when it returns 0 and
    // must supply the defaults.
    RunSettings run{9, 9};
    EXPECT_EQ(settings_load(directory, &run), c.loaded) << c.file.size();
    EXPECT_EQ(run.com_port, c.port);
    EXPECT_EQ(run.skip_verify, c.skip);
  }
}

TEST_F(SettingsTest, FileTheUserMayNotWriteIsStillRead) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
  write(record(2, 0x80));
  chmod(path().c_str(), 0444);
  // mkdtemp makes the directory with mode 0700, so without this the child could not reach the file
  // at all, whatever the file's own mode.
  chmod(directory, 0755);
  pid_t child = fork();
  // The child reports through its exit status: 0 for the right values, 1 for wrong ones, 3 when it
  // could not change user. It leaves by _exit so that it does not return into the test runner and
  // go on with the parent's tests.
  if (child == 0) {
    // The group goes first: once the user is no longer root, setgid would be refused.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    RunSettings run;
    int loaded = settings_load(directory, &run);
    _exit(loaded == 1 && run.com_port == 2 && run.skip_verify == 1 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 3) << "could not drop to another user";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SettingsTest, MaintTakesEverythingUnchecked) {
  // The byte after the port, which the other loader reads as flags, is the radio type here. Port 7
  // comes back as 7, not as COM1.
  write(record(7, 2, 10));
  MaintSettings settings{};
  EXPECT_EQ(settings_load_maint(directory, &settings), 1);
  EXPECT_STREQ(settings.signature, "ZAN");
  EXPECT_EQ(settings.com_port, 7);
  EXPECT_EQ(settings.radio_type, 2);
  EXPECT_EQ(settings.freq_range, 10);
}

TEST_F(SettingsTest, MaintSignatureWithoutNulStaysWithinItsFourBytes) {
  // Seven bytes with no NUL among the first four. The string compare passes only if the loader
  // ends the signature itself and does not run on into the port byte 02.
  write("ABCD\x02\x01\x03");
  MaintSettings settings{};
  EXPECT_EQ(settings_load_maint(directory, &settings), 1);
  EXPECT_STREQ(settings.signature, "ABCD");
  EXPECT_EQ(settings.com_port, 2);
}

TEST_F(SettingsTest, MaintWithoutAFileKeepsWhatItHad) {
  MaintSettings settings{};
  strcpy(settings.signature, "ZAN");
  // Values that are neither zero nor equal to a default port of 1, so a loader that cleared or
  // reset the struct without a file would be caught.
  settings.radio_type = 3;
  settings.freq_range = 4;
  settings.com_port = 2;
  EXPECT_EQ(settings_load_maint(directory, &settings), 0);
  EXPECT_EQ(settings.com_port, 2);
  EXPECT_EQ(settings.radio_type, 3);
  EXPECT_EQ(settings.freq_range, 4);
}

TEST(SettingsDirectory, ProgramPathCutBeforeItsLastSlash) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  struct Case {
    const char* program;
    std::string directory;
  };
  const Case cases[] = {
      {"/opt/Zan/bin/radwrite", "/opt/Zan/bin"},  // case kept
      {"bin/radread", "bin"},
      {"/radmaint", "/"},
      {"radwrite", cwd},  // no slash: current directory
  };
  for (const Case& c : cases) {
    char directory[SETTINGS_DIRECTORY_SIZE];
    EXPECT_EQ(settings_directory(c.program, directory, sizeof directory), 1) << c.program;
    EXPECT_EQ(directory, c.directory);
  }
  // "/opt/Zan" needs nine bytes with its NUL. A buffer too small must give 0 and an empty string,
  // not a shortened path that could name another directory.
  char small[4];
  EXPECT_EQ(settings_directory("/opt/Zan/radwrite", small, sizeof small), 0);
  EXPECT_STREQ(small, "");
}

TEST(SettingsDirectory, RunningProgramsDirectory) {
  char directory[SETTINGS_DIRECTORY_SIZE];
  ASSERT_EQ(settings_program_directory(directory, sizeof directory), 1);
  char exe[4096];
  // readlink writes no NUL and returns the length, so one byte is kept free and the end is set by
  // hand.
  ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(length, 0);
  exe[length] = '\0';
  *strrchr(exe, '/') = '\0';
  EXPECT_STREQ(directory, exe);
}

// The user's own file comes first, then the installation's etc/zantq, then
// the one beside the program; a file that cannot be used is passed over
// with a warning that names it.
TEST_F(SettingsTest, SearchOrderAndBrokenFilesNamed) {
  const std::string config = std::string(directory) + "/config";
  const std::string user = config + "/zantq/zantq.ovr";
  const std::string prefix = std::string(directory) + "/prefix";
  const std::string bin = prefix + "/bin";
  const std::string installed = prefix + "/etc/zantq/zantq.ovr";
  const std::string beside = bin + "/zantq.ovr";
  // mkdir makes one level at a time, so each parent stands before its children in this list.
  for (const std::string& d :
       {config, config + "/zantq", prefix, bin, prefix + "/etc", prefix + "/etc/zantq"})
    ASSERT_EQ(mkdir(d.c_str(), 0755), 0) << d;
  auto put = [](const std::string& file, const std::string& bytes) {
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr) << file;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  };
  const char* old_config = getenv("XDG_CONFIG_HOME");
  // Copied into a string because the setenv below may invalidate the pointer getenv returned.
  const std::string saved = old_config ? old_config : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  struct Case {
    const char* what;
    std::string user, installed, beside;  // "" = no file there
    int port;
    std::string used;
    std::string warning;  // "" = none
  };
  // Each place has its own port, 2 beside the program, 3 installed and 4 for the user, so the port
  // alone tells which file won. The four-byte user file must fall through to port 3, not to the
  // default 1.
  const Case cases[] = {
      {"beside the program only", "", "", record(2, 0), 2, beside, ""},
      {"the installation's over beside", "", record(3, 0), record(2, 0), 3, installed, ""},
      {"the user's over both", record(4, 0), record(3, 0), record(2, 0), 4, user, ""},
      {"a short file of the user's is passed over", std::string("ZAN\0", 4), record(3, 0), "", 3,
       installed, user + " holds 4 bytes, not 7; it is not used"},
      {"none at all", "", "", "", 1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(user.c_str());
    unlink(installed.c_str());
    unlink(beside.c_str());
    if (!c.user.empty()) put(user, c.user);
    if (!c.installed.empty()) put(installed, c.installed);
    if (!c.beside.empty()) put(beside, c.beside);
    RunSettings run;
    settings_load(bin.c_str(), &run);
    EXPECT_EQ(run.com_port, c.port);
    // The installation's file is named through bin/.. as it was found.
    const std::string used = settings_used() ? settings_used() : "";
    EXPECT_TRUE(used == c.used || (c.used == installed && used == bin + "/../etc/zantq/zantq.ovr"))
        << used;
    EXPECT_EQ(std::string(settings_warning() ? settings_warning() : ""), c.warning);
  }
  // A variable that was not set before is removed again, which is not the same as setting it to an
  // empty value.
  if (old_config)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  // Files first, then directories from the deepest up, so that TearDown finds the temporary
  // directory empty.
  for (const std::string& f : {user, installed, beside}) unlink(f.c_str());
  for (const std::string& d :
       {prefix + "/etc/zantq", prefix + "/etc", bin, prefix, config + "/zantq", config})
    rmdir(d.c_str());
}

// -p DEVICE over TQ_COMn over the COM number; a number outside 1-4 is COM1,
// and every message names the device with its COM port when it came from one.
TEST(SettingsPort, OptionOverEnvironmentOverComNumber) {
  setenv("TQ_COM1", "/dev/pts/91", 1);
  setenv("TQ_COM2", "/dev/ttyUSB0", 1);
  // Without a variable, COMn falls back to /dev/ttyS with n - 1, so COM3 becomes /dev/ttyS2.
  // Values left in the caller's environment would hide that.
  unsetenv("TQ_COM3");
  unsetenv("TQ_COM4");
  struct Case {
    const char* option;
    int number;
    const char* device;
    int com;
    const char* name;
  };
  const Case cases[] = {
      {nullptr, 1, "/dev/pts/91", 1, "COM1 (/dev/pts/91)"},
      {nullptr, 2, "/dev/ttyUSB0", 2, "COM2 (/dev/ttyUSB0)"},
      {nullptr, 3, "/dev/ttyS2", 3, "COM3 (/dev/ttyS2)"},
      {nullptr, 4, "/dev/ttyS3", 4, "COM4 (/dev/ttyS3)"},
      {nullptr, 0, "/dev/pts/91", 1, "COM1 (/dev/pts/91)"},  // anything else is COM1
      {nullptr, 7, "/dev/pts/91", 1, "COM1 (/dev/pts/91)"},
      {"/dev/serial/by-id/usb-x", 2, "/dev/serial/by-id/usb-x", 0, "/dev/serial/by-id/usb-x"},
  };
  for (const Case& c : cases) {
    SettingsPort port;
    ASSERT_EQ(settings_port(c.option, c.number, &port), 1);
    EXPECT_STREQ(port.device, c.device) << c.number;
    EXPECT_EQ(port.com, c.com) << c.number;
    EXPECT_STREQ(port.name, c.name) << c.number;
  }
  SettingsPort port;
  // This many characters leave no room for the closing NUL in a buffer of SETTINGS_DEVICE_SIZE.
  // The length must be refused from the option and from the environment alike.
  const std::string too_long(SETTINGS_DEVICE_SIZE, 'x');
  EXPECT_EQ(settings_port(too_long.c_str(), 1, &port), 0);
  setenv("TQ_COM1", too_long.c_str(), 1);
  EXPECT_EQ(settings_port(nullptr, 1, &port), 0);
  unsetenv("TQ_COM1");
  unsetenv("TQ_COM2");
}

}  // namespace
