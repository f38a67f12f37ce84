#pragma once
// A program of the suite started as a user would start it: arguments, keys
// on standard input, its own environment and working directory; what it
// left: the exit status and standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq_test {

// Copies the built program `name` (from bin_dir()) to `path`, executable, so
// that a settings file beside the copy is the test's own.
::testing::AssertionResult copy_program(const std::string& name, const std::string& path);

struct Launch {
  std::string program;                // path of the program
  std::vector<std::string> args;      // after the program name
  std::string dir;                    // working directory; keys.in and stderr.out while it runs
  std::string keys;                   // standard input
  std::vector<std::string> unset;     // environment variables starting so are left out...
  std::vector<std::string> env;       // ...and these NAME=value added
  int interrupt_after_ms = -1;        // SIGINT this long after the start
};

struct ProgramRun {
  int status;       // exit status, 128 + signal (SIGKILL after a minute), -1 not started
  std::string err;  // standard error
};

// Runs the program and waits for it, a minute at most (then it is killed).
ProgramRun run_program(const Launch& launch);

}  // namespace tq_test
