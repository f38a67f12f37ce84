#pragma once
// Fault runs of radread and radwrite: a copy of the program in a directory of
// its own, started as a user would start it (optionally as the unprivileged
// user "nobody"), against the simulated radio on a pseudo-terminal with one
// fault set, and what it left behind: its messages, the files, the radio's
// log and memory, the device's line settings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_radio.h"

namespace fault {

using tq_test::count_lines;
using tq_test::ProgramRun;
using tq_test::read_text;

constexpr uid_t NOBODY = 65534;
constexpr int RUN_LIMIT_MS = 60000;   // a run still going then has hung

inline int64_t now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The log's lines from the last "vanish" on; empty when there is none.
inline std::string after_vanish(const std::string& log) {
  size_t at = log.rfind("vanish\n");
  return at == std::string::npos ? std::string() : log.substr(at + 7);
}

// What a fault does to the radio or the port.
struct Fault {
  long stall_after = -1;
  long corrupt_at = 0;
  long drop_at = 0;
  long noise_at = 0;
  long vanish_after = -1;
  long vanish_at_write = 0;
  long hold_from_prompt = 0;
  bool silent = false;
  bool pulse_only = false;    // wake-ups are ignored until a pulse came
  bool busy = false;          // another program holds the device
  bool forbidden = false;     // the device is root's alone; the program runs as nobody
  const char* device = nullptr;   // the program is given this path instead of the radio's
};

class ProgramFault : public ::testing::Test {
 protected:
  tq_test::TempDir dir{"tq_fault."};
  tq_test::SimRadio radio;
  std::string program;
  std::string log;
  int holder = -1;            // the other program's descriptor on a busy device
  std::string device_override;   // a path given instead of the radio's device

  void copy_program(const char* name) {
    ASSERT_TRUE(dir.ok());
    // nobody must be able to start the program there.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    program = dir / name;
    log = dir / "sim.log";
    ASSERT_TRUE(tq_test::copy_program(name, program));
  }

  void TearDown() override { stop(); }

  void serve(const uint8_t* memory, const Fault& f) {
    unlink(log.c_str());
    SimOptions options;
    sim_default_options(&options);
    options.baud = 0;
    options.silent = f.silent ? 1 : 0;
    options.answer_after_pulse = f.pulse_only ? 1 : 0;
    options.stall_after = f.stall_after;
    options.corrupt_at = f.corrupt_at;
    options.drop_at = f.drop_at;
    options.noise_at = f.noise_at;
    options.vanish_after = f.vanish_after;
    options.vanish_at_write = f.vanish_at_write;
    options.hold_from_prompt = f.hold_from_prompt;
    std::snprintf(options.log_path, sizeof options.log_path, "%s", log.c_str());
    ASSERT_TRUE(radio.start(options, memory));
    if (f.busy) {
      holder = open(radio.device(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      ASSERT_GE(holder, 0);
      ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    }
    device_override = f.device != nullptr ? f.device : "";
    // Root runs the program as nobody on a device only root may use; anyone
    // else runs it as themselves on a device nobody may use.
    if (f.forbidden) {
      ASSERT_EQ(chmod(radio.device(), geteuid() == 0 ? 0600 : 0), 0);
    }
  }

  void stop() {
    if (holder >= 0) close(holder);
    holder = -1;
    radio.stop();
  }

  // The radio's log once everything sent to it has been obeyed.
  std::string radio_log() {
    if (radio.serving()) radio.settle();
    return read_text(log);
  }

  std::string radio_memory() {
    uint8_t now[SIM_MEMORY_SIZE];
    radio_log();
    sim_server_snapshot(&radio.server(), now, nullptr);
    return std::string(reinterpret_cast<const char*>(now), SIM_MEMORY_SIZE);
  }

  // Runs the program with `args` in its directory, `keys` on standard input
  // and TQ_COM1 naming the radio's device; as nobody when `unprivileged`
  // and we are root.
  ProgramRun run(const std::vector<std::string>& args, const std::string& keys, bool unprivileged) {
    ProgramRun result{-1, ""};
    const std::string keys_path = dir / "keys.in";
    const std::string err_path = dir / "stderr.out";
    if (!tq_test::write_file(keys_path, keys)) return result;
    int in = open(keys_path.c_str(), O_RDONLY | O_CLOEXEC);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const std::string device = !device_override.empty() ? device_override
                               : radio.serving()        ? std::string(radio.device())
                                                        : dir / "no-such-device";
    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argv_text) argv.push_back(s.data());
    argv.push_back(nullptr);

    const int64_t start = now_ms();
    pid_t pid = fork();
    if (pid == 0) {
      dup2(in, 0);
      dup2(null, 1);
      dup2(err, 2);
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      setenv("TQ_COM1", device.c_str(), 1);
      unsetenv("TQ_COM2");
      if (unprivileged && geteuid() == 0 &&
          (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
        _exit(125);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(in);
    close(err);
    close(null);
    if (pid < 0) return result;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (now_ms() - start > RUN_LIMIT_MS) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        status = -1;
        break;
      }
      usleep(5000);
    }
    if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (status != -1 && WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
    result.err = read_text(err_path);
    unlink(keys_path.c_str());
    unlink(err_path.c_str());
    return result;
  }

  // Names in the directory other than the program and the radio's log.
  std::vector<std::string> leftovers(const char* name) {
    std::vector<std::string> names;
    for (const std::string& entry : tq_test::directory_names(dir.path()))
      if (entry != name && entry != "sim.log") names.push_back(entry);
    return names;
  }
};

}  // namespace fault
