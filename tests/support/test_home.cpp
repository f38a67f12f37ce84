// Linked into every test binary: the programs the tests run (in-process, as
// processes or in tmux) keep their backups, history and settings in a home
// of the test process's own, never in the user's. XDG_DATA_HOME and
// XDG_CONFIG_HOME point into it from the start (a test may set them again);
// it goes with everything in it when the process ends.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int remove_entry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

class TestHome {
 public:
  TestHome() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/tq_test_home.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    const std::string data = path_ + "/data";
    const std::string config = path_ + "/config";
    mkdir(data.c_str(), 0700);
    mkdir(config.c_str(), 0700);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    unsetenv("ZANTQ_HISTORY_URL");  // the history a test names, never the user's server
    owner_ = getpid();
  }
  ~TestHome() {
    // A forked child that exits normally leaves the home to its parent.
    if (!path_.empty() && getpid() == owner_)
      nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
  }

 private:
  std::string path_;
  pid_t owner_ = 0;
};

const TestHome test_home;

}  // namespace
