// Backup names, the backup folder and saves that never lose or replace a
// backup.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "backup/backup.h"
#include "tests/support/files.h"

namespace {

using tq_test::directory_names;
using tq_test::read_text;
using tq_test::TempDir;

// An image whose serial number field holds `serial` (12 bytes at most,
// NUL-padded) and whose other bytes are a pattern.
std::vector<uint8_t> image_with_serial(const std::string& serial) {
  std::vector<uint8_t> image(IMAGE_SIZE);
  // The product wraps modulo 256, and as 7 is odd the pattern runs through 256 different bytes
  // before it repeats.
  for (int i = 0; i < IMAGE_SIZE; ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
  // The field is cleared before the copy: without this, a serial shorter than 12 bytes would run
  // on into pattern bytes instead of ending at a NUL.
  std::memset(image.data() + IMAGE_SERIAL_NUMBER, 0, IMAGE_SERIAL_NUMBER_SIZE);
  std::memcpy(image.data() + IMAGE_SERIAL_NUMBER, serial.data(),
              std::min<size_t>(serial.size(), 12));
  return image;
}

// Takes the serial the way a save does, out of an image's bytes, so padding and embedded NULs
// count. The returned string is a copy, so it outlives the local buffer.
std::string serial_name(const std::string& serial) {
  char name[BACKUP_SERIAL_NAME_SIZE];
  backup_serial_name(image_with_serial(serial).data(), name);
  return name;
}

TEST(BackupName, SerialNumbersBecomeOneSafeNameEach) {
  struct Case {
    std::string serial;
    const char* name;
  };
  // Trailing spaces are dropped but an inner one becomes %20. Only a leading dot is escaped:
  // "../../etc" keeps its second pair of dots. '%' is escaped too, so "a/b" gives "a%2Fb" while
  // the serial "a%2Fb" gives "a%252Fb", and the two never share a folder. Serials holding a NUL or
  // high bytes are built with an explicit length, since a plain literal would end at the NUL.
  const Case cases[] = {
      {"TQ12345678", "TQ12345678"},
      {"", "unknown"},
      {"   ", "unknown"},
      {std::string(12, '\xFF'), "unknown"},
      {"AB 12  ", "AB%2012"},
      {"../../etc", "%2E.%2F..%2Fetc"},
      {"..", "%2E."},
      {".", "%2E"},
      {"a/b", "a%2Fb"},
      {"a_b", "a_b"},
      {"a%2Fb", "a%252Fb"},
      {std::string("x\ny\x01\x7F", 5), "x%0Ay%01%7F"},
      {std::string("\xE9t\xE9", 3), "%E9t%E9"},
      {std::string("AB\0CD", 5), "AB"},
      {"123456789012", "123456789012"},
  };
  for (const Case& c : cases) {
    const std::string name = serial_name(c.serial);
    EXPECT_EQ(name, c.name) << "serial \"" << c.serial << "\"";
    // Whatever it is, the name is one component of a path inside the folder.
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    EXPECT_NE(name[0], '.');
    // Shuts out spaces, control characters and DEL. Bytes from 0x80 up fail as well, whether char
    // is signed (negative) or unsigned (above 0x7F).
    for (char ch : name) EXPECT_TRUE(ch > 0x20 && ch < 0x7F) << name;
  }
}

TEST(BackupName, StampsTheTimeInUtcAndTheProgram) {
  char name[256];
  const auto image = image_with_serial("SN-1");
  // 1798175045 is 2026-12-25 05:04:05 UTC. The tests below use the same second, so the stamp
  // 20261225T050405Z comes back in their paths.
  ASSERT_EQ(backup_file_name(image.data(), 1798175045, "radwrite", name, sizeof name), 1);
  EXPECT_STREQ(name, "SN-1/20261225T050405Z-radwrite.img");
  // The whole name takes 34 characters and a NUL, so 20 bytes cannot hold it: the call must report
  // failure instead of giving a shortened name.
  EXPECT_EQ(backup_file_name(image.data(), 1798175045, "radwrite", name, 20), 0);
}

// Sets an environment variable for the life of the object ("" unsets).
class ScopedEnv {
 public:
  // Keeps the pointer to the name, not a copy, so the name must outlive the object; the callers
  // pass literals.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // The old value is copied before the variable is changed, because the pointer from getenv may
    // no longer hold it after setenv or unsetenv.
    if (had_) old_ = old;
    if (value.empty())
      unsetenv(name);
    else
      setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  // Tells a variable that was unset from one that was set but empty, so that the destructor can
  // put back either state.
  bool had_;
  std::string old_;
};

// Each case writes its own settings files and environment, then checks which source won: the
// option, then the user's file, then the program's, then the data folder.
TEST(BackupPlace, CommandLineThenSettingsThenTheDataFolder) {
  TempDir tmp("backup_place.");
  ASSERT_TRUE(tmp.ok());
  const std::string config = tmp / "config";
  const std::string program = tmp / "bin";
  mkdir(config.c_str(), 0700);
  mkdir((config + "/zantq").c_str(), 0700);
  mkdir(program.c_str(), 0700);
  const std::string user_settings = config + "/zantq/zantq.toml";
  const std::string program_settings = program + "/zantq.toml";

  struct Case {
    const char* label;
    const char* xdg_data;      // "" unset
    const char* user_file;     // nullptr: none
    const char* program_file;  // nullptr: none
    const char* option_folder;
    int no_backup;
    const char* folder;  // expected; "~" stands for $HOME
    int enabled;
    bool warned;
  };
  // A folder and the switch are decided apart: "--no-backup" and skip = true turn backups off but
  // still yield a folder. A file that cannot be used is set aside whole: in "wrong type" the bad
  // folder also cancels the valid skip = true, so backups stay on, with a warning.
  const Case cases[] = {
      {"default", "/data", nullptr, nullptr, nullptr, 0, "/data/zantq/backups", 1, false},
      {"no XDG_DATA_HOME", "", nullptr, nullptr, nullptr, 0, "~/.local/share/zantq/backups", 1,
       false},
      {"relative XDG_DATA_HOME", "rel", nullptr, nullptr, nullptr, 0,
       "~/.local/share/zantq/backups", 1, false},
      {"option", "/data", "[backup]\nfolder = \"/user\"\n", nullptr, "/opt/b", 0, "/opt/b", 1,
       false},
      {"user settings", "/data", "[backup]\nfolder = \"/user\"\n", "[backup]\nfolder = \"/prog\"\n",
       nullptr, 0, "/user", 1, false},
      {"program settings", "/data", nullptr, "[backup]\nfolder = \"/prog\"\nskip = true\n", nullptr,
       0, "/prog", 0, false},
      {"--no-backup", "/data", nullptr, nullptr, nullptr, 1, "/data/zantq/backups", 0, false},
      {"other tables only", "/data", "[other]\nx = 1\n", nullptr, nullptr, 0, "/data/zantq/backups",
       1, false},
      {"broken file keeps backups on", "/data", "[backup]\nskip = tru\n", nullptr, nullptr, 0,
       "/data/zantq/backups", 1, true},
      {"wrong type", "/data", "[backup]\nfolder = 3\nskip = true\n", nullptr, nullptr, 0,
       "/data/zantq/backups", 1, true},
  };
  ScopedEnv config_home("XDG_CONFIG_HOME", config);
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Files left by the case before would otherwise decide this one. On the first pass there is
    // nothing to remove, and the failure of unlink does not matter.
    unlink(user_settings.c_str());
    unlink(program_settings.c_str());
    if (c.user_file) {
      ASSERT_TRUE(tq_test::write_file(user_settings, c.user_file));
    }
    if (c.program_file) {
      ASSERT_TRUE(tq_test::write_file(program_settings, c.program_file));
    }
    // Lives for one pass of the loop, so each case starts from the value the variable had before
    // the test.
    ScopedEnv data_home("XDG_DATA_HOME", c.xdg_data);
    BackupOptions options = {c.option_folder, c.no_backup};
    BackupPlace place;
    // Succeeds even for the cases with a broken file: a settings problem is told through the
    // warning, not the return value.
    ASSERT_EQ(backup_place(options, program.c_str(), &place), 1);
    std::string want = c.folder;
    if (want[0] == '~') want = home + want.substr(1);
    EXPECT_EQ(place.folder, want);
    EXPECT_EQ(place.enabled, c.enabled);
    EXPECT_EQ(place.warning[0] != '\0', c.warned) << place.warning;
    if (c.warned) {
      EXPECT_NE(std::string(place.warning).find(user_settings), std::string::npos) << place.warning;
    }
  }
}

TEST(BackupPlace, TheHistoryServerFromTheSettingsOrTheEnvironment) {
  TempDir tmp("backup_place.");
  ASSERT_TRUE(tmp.ok());
  const std::string config = tmp / "config";
  mkdir(config.c_str(), 0700);
  mkdir((config + "/zantq").c_str(), 0700);
  const std::string settings = config + "/zantq/zantq.toml";
  struct Case {
    const char* label;
    const char* file;         // nullptr: none
    const char* environment;  // ZANTQ_HISTORY_URL, nullptr unset
    const char* url;
    bool warned;
  } cases[] = {
      {"none: the file", nullptr, nullptr, "", false},
      {"settings", "[history]\nurl = \"postgresql://bench@db/shop\"\n", nullptr,
       "postgresql://bench@db/shop", false},
      {"environment first", "[history]\nurl = \"postgresql://db/a\"\n", "postgresql://db/b",
       "postgresql://db/b", false},
      {"not a server", "[history]\nurl = \"/some/file\"\n", nullptr, "", true},
      {"environment not a server", nullptr, "mysql://db", "", true},
  };
  ScopedEnv config_home("XDG_CONFIG_HOME", config);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    unlink(settings.c_str());
    if (c.file) {
      ASSERT_TRUE(tq_test::write_file(settings, c.file));
    }
    // Cases without a value must unset the variable, or one from the case before would win over
    // the settings file.
    if (c.environment)
      setenv("ZANTQ_HISTORY_URL", c.environment, 1);
    else
      unsetenv("ZANTQ_HISTORY_URL");
    BackupOptions options = {"/b", 0};
    BackupPlace place;
    // With no program folder given, only the user's settings file and the environment can supply
    // the URL.
    ASSERT_EQ(backup_place(options, nullptr, &place), 1);
    EXPECT_STREQ(place.history_url, c.url);
    EXPECT_EQ(place.warning[0] != '\0', c.warned) << place.warning;
  }
  unsetenv("ZANTQ_HISTORY_URL");
}

class BackupSave : public ::testing::Test {
 protected:
  TempDir tmp{"backup_save."};
  BackupPlace place{};

  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    // Neither "shop" nor "backups" exists yet, so a save has to make both levels. The failure test
    // below relies on this when it puts a file at "shop".
    std::snprintf(place.folder, sizeof place.folder, "%s", (tmp / "shop/backups").c_str());
    place.enabled = 1;
  }
};

TEST_F(BackupSave, KeepsEveryBackupWholeAndNeverReplacesOne) {
  const auto first = image_with_serial("../x");
  auto second = first;
  // One flipped byte tells the two images apart, so the comparisons below would show if the second
  // save had overwritten the first.
  second[100] ^= 0xFF;
  BackupSaved a, b, c;
  ASSERT_EQ(backup_save(place, first.data(), 1798175045, "radwrite", &a), 1) << a.message;
  // Same serial, second and program as the first save, so the plain name is taken and this one
  // gets "-2". The third differs in time and program and needs no suffix.
  ASSERT_EQ(backup_save(place, second.data(), 1798175045, "radwrite", &b), 1) << b.message;
  ASSERT_EQ(backup_save(place, first.data(), 1798175046, "radmaint", &c), 1) << c.message;
  const std::string folder = std::string(place.folder) + "/%2E.%2Fx";
  EXPECT_EQ(std::string(a.path), folder + "/20261225T050405Z-radwrite.img");
  EXPECT_EQ(std::string(b.path), folder + "/20261225T050405Z-radwrite-2.img");
  EXPECT_EQ(std::string(c.path), folder + "/20261225T050406Z-radmaint.img");
  EXPECT_EQ(read_text(a.path), std::string(first.begin(), first.end()));
  EXPECT_EQ(read_text(b.path), std::string(second.begin(), second.end()));
  EXPECT_EQ(directory_names(folder).size(), 3u);  // no temporary file left

  uint8_t loaded[IMAGE_SIZE];
  char message[BACKUP_MESSAGE_SIZE];
  ASSERT_EQ(backup_load(b.path, loaded, message, sizeof message), 1) << message;
  EXPECT_EQ(std::memcmp(loaded, second.data(), IMAGE_SIZE), 0);
}

TEST_F(BackupSave, AFolderThatCannotBeMadeLeavesNothingAndSaysWhere) {
  // A plain file in the place of a parent folder makes creating anything below it fail with
  // ENOTDIR.
  ASSERT_TRUE(tq_test::write_file(tmp / "shop", "a file where the folder should be"));
  BackupSaved saved;
  const auto image = image_with_serial("SN");
  EXPECT_EQ(backup_save(place, image.data(), 1798175045, "radwrite", &saved), 0);
  EXPECT_EQ(saved.error, ENOTDIR);
  EXPECT_NE(std::string(saved.message).find(place.folder), std::string::npos) << saved.message;
  EXPECT_STREQ(saved.path, "");
  EXPECT_EQ(read_text(tmp / "shop"), "a file where the folder should be");
}

TEST_F(BackupSave, AFullDiskLeavesNoPartialBackup) {
  // A child process whose files may not grow past 4 KiB: the 6144-byte write
  // fails as it would on a full file system.
  const auto image = image_with_serial("SN");
  // The limit on file size holds for a whole process and cannot be confined to one call, so the
  // save runs in a child and the test process keeps its own limits.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGXFSZ left as a program starts with it: the store must not be ended by it.
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    BackupSaved saved;
    const int ok = backup_save(place, image.data(), 1798175045, "radwrite", &saved);
    const bool named = std::string(saved.message).find(place.folder) != std::string::npos;
    // Exit code 0 means the save failed with EFBIG and named the folder, 1 that it succeeded, 2
    // that it failed otherwise. _exit skips destructors, so the child does not remove the
    // temporary folder the parent still has to look at.
    _exit(ok ? 1 : saved.error == EFBIG && named ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Fails if a signal ended the child, as SIGXFSZ would by default on a write past the limit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(directory_names(std::string(place.folder) + "/SN").empty());
}

TEST_F(BackupSave, BackupsSavedByManyThreadsAtOnceAllHaveTheModeOfTheUmask) {
  // As the cables of a fleet save at once: a thread that read the umask by
  // setting it would let the others create files and folders without it.
  // On a memory file system when there is one: the faster the saves, the
  // more of them overlap.
  struct stat shm;
  TempDir fast("backup_umask.", stat("/dev/shm", &shm) == 0 ? "/dev/shm" : tmp.path());
  ASSERT_TRUE(fast.ok());
  std::snprintf(place.folder, sizeof place.folder, "%s", (fast / "backups").c_str());
  constexpr int THREADS = 8;
  constexpr int SAVES = 200;
  // The umask belongs to the process, so it is set before the threads start and put back after
  // they are joined. With 027, a file made as 0666 ends as 0640 and a folder made as 0777 as 0750.
  const mode_t old_mask = umask(027);
  std::vector<std::thread> threads;
  // One list for each thread, so they can append without a lock.
  std::vector<std::string> paths[THREADS];
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      for (int n = 0; n < SAVES; ++n) {
        char serial[16];  // built so, clear of g++ 12's false overlap warning at -O3
        // Every save has a serial of its own, such as "T7-199", so each of the 1600 makes a new
        // folder as well as a file.
        std::snprintf(serial, sizeof serial, "T%d-%d", t, n);
        const auto image = image_with_serial(serial);
        BackupSaved saved;
        if (backup_save(place, image.data(), 1798175045, "radfleet", &saved))
          paths[t].push_back(saved.path);
      }
    });
  for (std::thread& thread : threads) thread.join();
  umask(old_mask);
  std::vector<std::string> wrong;  // "MODE PATH" of each file or folder made otherwise
  for (int t = 0; t < THREADS; ++t) {
    // A failed save adds no path, so it shows up here as a short list.
    ASSERT_EQ(paths[t].size(), size_t(SAVES));
    for (const std::string& path : paths[t]) {
      const std::string folder = path.substr(0, path.rfind('/'));
      for (const auto& [made, mode] : {std::pair{path, 0640u}, std::pair{folder, 0750u}}) {
        struct stat info;
        ASSERT_EQ(stat(made.c_str(), &info), 0);
        char text[16];
        std::snprintf(text, sizeof text, "%04o ", info.st_mode & 07777);
        if ((info.st_mode & 07777) != mode) wrong.push_back(text + made);
      }
    }
  }
  // The text after << is evaluated only when the check fails, so wrong[0] is not read while the
  // list is empty.
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " made without the umask, as " << wrong[0];
}

TEST(BackupLoad, OnlyAWhole6144ByteImage) {
  TempDir tmp("backup_load.");
  ASSERT_TRUE(tmp.ok());
  uint8_t image[IMAGE_SIZE];
  char message[BACKUP_MESSAGE_SIZE];
  // One byte short, one byte long, much too long and empty: the size must match exactly, and a
  // longer file is not cut down to fit.
  const std::string sizes[] = {std::string(6143, 'x'), std::string(6145, 'x'),
                               std::string(14060, 'x'), ""};
  for (const std::string& content : sizes) {
    ASSERT_TRUE(tq_test::write_file(tmp / "f.img", content));
    EXPECT_EQ(backup_load((tmp / "f.img").c_str(), image, message, sizeof message), 0)
        << content.size();
    EXPECT_NE(std::string(message).find("not a 6144-byte radio image"), std::string::npos)
        << message;
  }
  EXPECT_EQ(backup_load((tmp / "missing.img").c_str(), image, message, sizeof message), 0);
  // A folder given as the path is refused too, although it exists.
  EXPECT_EQ(backup_load(tmp.path().c_str(), image, message, sizeof message), 0);
}

}  // namespace
