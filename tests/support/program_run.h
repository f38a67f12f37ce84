#pragma once
// A program of the suite started as a user would start it: arguments, keys
// on standard input, its own environment and working directory, optionally
// as the unprivileged user "nobody"; what it left: the exit status,
// standard error and standard output.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <csignal>

#include <functional>
#include <string>
#include <vector>

namespace tq_test {

constexpr uid_t NOBODY = 65534;
constexpr int RUN_LIMIT_MS = 60000;  // a run still going then has hung

// Copies the built program `name` (from bin_dir()) to `path`, executable, so
// that a settings file beside the copy is the test's own.
::testing::AssertionResult copy_program(const std::string& name, const std::string& path);

struct Launch {
  std::string program;            // path of the program
  std::vector<std::string> args;  // after the program name
  std::string dir;        // working directory; keys.in, stderr.out and stdout.out while it runs
  std::string keys = "";  // standard input
  std::vector<std::string> unset = {};  // environment variables starting so are left out...
  std::vector<std::string> env = {};    // ...and these NAME=value added
  std::string interrupt_on = "";        // SIGINT once standard error shows this text
  // SIGINT once this says yes of standard error so far (beside interrupt_on).
  std::function<bool(const std::string& err)> interrupt_when = nullptr;
  std::string interrupt_again_on = "";  // a second SIGINT once, after the first, this shows
  int interrupt_signal = SIGINT;  // the signal sent by interrupt_on and interrupt_when
  bool unprivileged = false;      // as nobody, when we are root
  // Called with standard error so far while the program runs, to act on
  // what it has said.
  std::function<void(const std::string& err)> watch = nullptr;
};

struct ProgramRun {
  int status;       // exit status, 128 + signal; -1 not started, or killed after RUN_LIMIT_MS
  std::string err;  // standard error
  std::string out;  // standard output
};

// Runs the program and waits for it, RUN_LIMIT_MS at most (then it is
// killed).
ProgramRun run_program(const Launch& launch);

}  // namespace tq_test
