#include "tests/support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/support/files.h"

extern char** environ;

namespace tq_test {

::testing::AssertionResult copy_program(const std::string& name, const std::string& path) {
  const std::string built = read_text(bin_dir() + "/" + name);
  if (built.empty()) return ::testing::AssertionFailure() << "no program " << bin_dir() << "/" << name;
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
    for (const std::string& prefix : launch.unset)
      if (std::strncmp(*e, prefix.c_str(), prefix.size()) == 0) kept = false;
    if (kept) env_text.push_back(*e);
  }
  env_text.insert(env_text.end(), launch.env.begin(), launch.env.end());
  std::vector<char*> envp;
  for (std::string& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text = {launch.program};
  argv_text.insert(argv_text.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_text) argv.push_back(s.data());
  argv.push_back(nullptr);

  const std::string keys_path = launch.dir + "/keys.in";
  const std::string err_path = launch.dir + "/stderr.out";
  EXPECT_TRUE(write_file(keys_path, launch.keys));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, keys_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, launch.dir.c_str());
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, launch.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ProgramRun result{-1, ""};
  if (spawned != 0) return result;
  int status = 0;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
    if (waited == launch.interrupt_after_ms) kill(pid, SIGINT);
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

}  // namespace tq_test
