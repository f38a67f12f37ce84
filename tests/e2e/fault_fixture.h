#pragma once
// Fault runs of radread and radwrite: a copy of the program in a directory of
// its own, started as a user would start it (optionally as the unprivileged
// user "nobody"), against the simulated radio on a pseudo-terminal with one
// fault set, and what it left behind: its messages, the files, the radio's
// log and memory, the device's line settings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

using tq_test::RUN_LIMIT_MS;

// What a failed open says of a device this test process holds (Fault::busy):
// the process by its name and PID.
inline const char* busy_hint() {
  static const std::string hint = [] {
    std::string name = tq_test::read_text("/proc/self/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return "port in use by " + name + " (PID " + std::to_string(getpid()) + ")";
  }();
  return hint.c_str();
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
  long alter_each = 0;  // this character of every reply goes out as another hex digit
  long vanish_after = -1;
  long vanish_at_write = 0;
  long hold_from_prompt = 0;
  long hold_after_reads = 0;  // the line is held until the test releases it
  long drop_write = 0;        // this "G1" frame (from 1) is taken, not stored
  bool silent = false;
  bool pulse_only = false;       // wake-ups are ignored until a pulse came
  bool busy = false;             // another program holds the device
  bool forbidden = false;        // the device is root's alone; the program runs as nobody
  const char* device = nullptr;  // the program is given this path instead of the radio's
};

class ProgramFault : public ::testing::Test {
 protected:
  tq_test::TempDir dir{"tq_fault."};
  tq_test::SimRadio radio;
  std::string program;
  std::string log;
  int holder = -1;              // the other program's descriptor on a busy device
  std::string device_override;  // a path given instead of the radio's device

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
    options.alter_each = f.alter_each;
    options.vanish_after = f.vanish_after;
    options.vanish_at_write = f.vanish_at_write;
    options.hold_from_prompt = f.hold_from_prompt;
    options.hold_after_reads = f.hold_after_reads;
    options.drop_write = f.drop_write;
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
  // and we are root. `watch` sees standard error while it runs.
  ProgramRun run(const std::vector<std::string>& args, const std::string& keys, bool unprivileged,
                 std::function<void(const std::string&)> watch = nullptr) {
    const std::string device = !device_override.empty() ? device_override
                               : radio.serving()        ? std::string(radio.device())
                                                        : dir / "no-such-device";
    return tq_test::run_program({.program = program,
                                 .args = args,
                                 .dir = dir.path(),
                                 .keys = keys,
                                 .unset = {"TQ_COM"},
                                 .env = {"TQ_COM1=" + device},
                                 .unprivileged = unprivileged,
                                 .watch = std::move(watch)});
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
