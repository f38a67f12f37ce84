/*
 * Keeps one radsim process for a test, with pid_ as the only state: above 0 there is a process to
 * end, -1 there is none. start() spawns it and polls until the link can be reached or the process
 * has ended; stop() signals it and waits.
 */
#include "tests/support/radsim_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "tests/support/files.h"

extern char** environ;

namespace tq_test {

::testing::AssertionResult RadsimProcess::start(const std::vector<std::string>& options,
                                                const std::string& link, const std::string& image,
                                                const std::string& log) {
  // A second start() first ends the earlier process, whose pid would otherwise be lost.
  stop();
  const std::string program = bin_dir() + "/radsim";
  std::vector<std::string> args = {program};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"--link", link});
  if (!log.empty()) args.insert(args.end(), {"--log", log});
  args.push_back(image);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    pid_ = -1;
    // posix_spawn returns its error number, so errno is not consulted.
    return ::testing::AssertionFailure() << program << ": " << std::strerror(spawned);
  }
  bool ended = false;
  const bool linked = wait_until([&] {
    int status;
    // Without this check, a radsim that refuses its options would cost the whole time limit.
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      ended = true;
      return true;
    }
    return access(link.c_str(), F_OK) == 0;
  });
  if (ended) {
    // The process is already collected, and its number may be given to another one, so stop() must
    // not signal it.
    pid_ = -1;
    return ::testing::AssertionFailure() << "radsim ended before " << link << " was there";
  }
  // pid_ is kept here, so stop() or the destructor still ends the process.
  if (!linked) return ::testing::AssertionFailure() << "radsim did not start: no " << link;
  return ::testing::AssertionSuccess();
}

void RadsimProcess::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace tq_test
