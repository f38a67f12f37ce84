/*
 * Runs a program as a child process and collects what it leaves behind. The environment, the
 * arguments and three files in launch.dir are made first; the child then takes the files as its
 * standard streams, sets up its directory, signal action and user, and calls execve. Meanwhile the
 * parent polls, reading the standard error file from its start each time to decide on signals and
 * to feed the watch callback. Files instead of pipes mean that the child never blocks on a full
 * pipe. Their names are fixed, so runs at the same time need directories of their own.
 */
#include "tests/support/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "tests/support/files.h"

extern char** environ;

namespace tq_test {

::testing::AssertionResult copy_program(const std::string& name, const std::string& path) {
  const std::string built = read_text(bin_dir() + "/" + name);
  // read_text gives "" for a file it cannot read, so a missing and an empty program are reported
  // alike.
  if (built.empty())
    return ::testing::AssertionFailure() << "no program " << bin_dir() << "/" << name;
  ::testing::AssertionResult written = write_file(path, built);
  if (!written) return written;
  if (chmod(path.c_str(), 0755) != 0)
    return ::testing::AssertionFailure() << "chmod " << path << ": " << std::strerror(errno);
  return ::testing::AssertionSuccess();
}

ProgramRun run_program(const Launch& launch) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    bool kept = true;
    // The prefix is compared with the whole NAME=value entry: "TQ_" drops all variables starting
    // so, "HOME=" only HOME.
    for (const std::string& prefix : launch.unset)
      if (std::strncmp(*e, prefix.c_str(), prefix.size()) == 0) kept = false;
    if (kept) env_text.push_back(*e);
  }
  // Added after the filter, so a variable named in both lists gets its new value. One named in env
  // alone would stand twice if it was also inherited.
  env_text.insert(env_text.end(), launch.env.begin(), launch.env.end());
  std::vector<char*> envp;
  for (std::string& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text = {launch.program};
  argv_text.insert(argv_text.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_text) argv.push_back(s.data());
  argv.push_back(nullptr);

  ProgramRun result{-1, "", ""};
  const std::string keys_path = launch.dir + "/keys.in";
  const std::string err_path = launch.dir + "/stderr.out";
  const std::string out_path = launch.dir + "/stdout.out";
  if (!write_file(keys_path, launch.keys)) {
    ADD_FAILURE() << "cannot write " << keys_path;
    return result;
  }
  // Everything the child needs is made before the fork: only
  // async-signal-safe calls follow it there.
  const int in = open(keys_path.c_str(), O_RDONLY | O_CLOEXEC);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // Only root can change user; for anyone else the program runs as the current user.
  const bool as_nobody = launch.unprivileged && geteuid() == 0;
  const char* dir = launch.dir.c_str();
  pid_t pid = in >= 0 && err >= 0 && out >= 0 ? fork() : -1;
  if (pid == 0) {
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The exit codes 125, 126 and 127 show which step before the program failed, and reach the
    // caller as an ordinary status. The directory is entered before the user changes, with the
    // rights of the test.
    if (chdir(dir) != 0) _exit(126);
    // As from a login shell: the test itself may ignore the file size
    // signal (the store does, in every program), a program must not rely
    // on having been started so.
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    sigaction(SIGXFSZ, &default_action, nullptr);
    // Groups first and the user last: after setuid the process no longer has the right to change
    // its groups.
    if (as_nobody && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
      _exit(125);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  for (int fd : {in, err, out})
    if (fd >= 0) close(fd);
  if (pid < 0) return result;

  using clock = std::chrono::steady_clock;
  const clock::time_point limit = clock::now() + std::chrono::milliseconds(RUN_LIMIT_MS);
  const bool reads_err =
      !launch.interrupt_on.empty() || launch.interrupt_when != nullptr || launch.watch != nullptr;
  bool interrupted = false;
  bool interrupted_again = false;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (clock::now() > limit) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      // Marks the run as timed out; otherwise the SIGKILL would be reported below as 128 + 9 =
      // 137.
      status = -1;
      break;
    }
    if (reads_err) {
      const std::string so_far = read_text(err_path);
      // Each signal is sent once, and the second at the earliest one poll after the first. Its
      // text is looked for in all of standard error, so it also counts when it was there before
      // the first signal.
      if (!interrupted && ((!launch.interrupt_on.empty() &&
                            so_far.find(launch.interrupt_on) != std::string::npos) ||
                           (launch.interrupt_when != nullptr && launch.interrupt_when(so_far)))) {
        kill(pid, launch.interrupt_signal);
        interrupted = true;
      } else if (interrupted && !interrupted_again && !launch.interrupt_again_on.empty() &&
                 so_far.find(launch.interrupt_again_on) != std::string::npos) {
        kill(pid, SIGINT);
        interrupted_again = true;
      }
      if (launch.watch != nullptr) launch.watch(so_far);
    }
    usleep(5000);
  }
  if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  // A program ended by SIGTERM (15) gives 143, as a shell would report it.
  if (status != -1 && WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
  result.err = read_text(err_path);
  result.out = read_text(out_path);
  unlink(keys_path.c_str());
  unlink(err_path.c_str());
  unlink(out_path.c_str());
  return result;
}

}  // namespace tq_test
