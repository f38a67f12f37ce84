// SIGINT, SIGTERM, SIGHUP and SIGQUIT in the middle of a transfer, for each
// interactive program on a real terminal: tmux runs the program against the
// simulated radio paced at 9600 baud (a whole read lasts about 13 s), the
// signal comes once the long transfer has begun, and then the pane's own
// `stty -a`, its screen, the serial device and the files are looked at.
#include <gtest/gtest.h>

#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/personality.h"
#include "sim/sim.h"
#include "tests/support/files.h"
#include "tests/support/sim_radio.h"
#include "tests/support/tmux_session.h"

using tq_test::read_text;

namespace {

// The words of `stty -a` output.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (!word.empty() && word.back() == ';') word.pop_back();
    words.push_back(word);
  }
  return words;
}

bool has_word(const std::vector<std::string>& words, const char* word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

struct Program {
  const char* name;
  const char* args;         // after the program name
  const char* answer_when;  // a text on the screen that waits for...
  const char* answer;       // ...these tmux keys; nullptr: none
  const char* file;         // an old personality file in the directory, or nullptr
  const char* under_way;    // the radio's log line once the long transfer has begun
  const char* said;         // what the program says after the terminal is back
  const char* then_when = nullptr;  // a second question...
  const char* then = nullptr;       // ...and its answer
};

void PrintTo(const Program& program, std::ostream* out) { *out << program.name; }

// Once frames have gone out, nothing proves what the radio took.
const Program PROGRAMS[] = {
    {"radread", "radio.pf", "File exists.", "Y", "radio.pf", "\nG7\n",
     "radread: interrupted; no file written, an old one is kept"},
    {"radwrite", "--no-backup radio.tqp", nullptr, nullptr, "radio.tqp",
     "\nG1 ",  // the write, then the read-back
     "; the radio may be partly written: write the file again (no backup taken)"},
    {"radmaint", "", "W A R N I N G", "F1", nullptr, "\nG7\n", nullptr},  // Reconfigure's read
    {"radmaint", "--no-backup", "W A R N I N G", "F2", nullptr, "\nG1 ",  // Calibration's write
     "radmaint: interrupted while writing; the radio may be partly written (no backup taken)",
     "Are you sure?", "F1"},
};

class SignalInTransfer : public ::testing::TestWithParam<Program> {
 protected:
  tq_test::TempDir dir{"tq_signal."};
  tq_test::SimRadio radio;
  tq_test::TmuxSession tmux{"tq_signal"};
  std::string log = dir / "sim.log";

  void SetUp() override {
    if (!tq_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(dir.ok());
  }

  void serve() {
    uint8_t memory[SIM_MEMORY_SIZE];
    ASSERT_EQ(sim_factory_memory(memory, 3, 1), 1);  // the example's radio
    SimOptions options;
    sim_default_options(&options);
    options.baud = 9600;
    std::snprintf(options.log_path, sizeof options.log_path, "%s", log.c_str());
    ASSERT_TRUE(radio.start(options, memory));
  }
};

TEST_P(SignalInTransfer, TerminalDeviceAndFileComeBack) {
  const Program& p = GetParam();
  const std::string example =
      read_text(std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.tqp");
  ASSERT_EQ(example.size(), size_t(PERS_SIZE));
  const std::string old_text =
      std::string(p.name) == "radread" ? std::string(PERS_SIZE, 'o') : example;

  // SIGQUIT is what Ctrl-\ sends.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(sig));
    tmux.kill_server();
    radio.stop();
    dir.clear();
    serve();
    termios before{};
    radio.unusual_line_settings(&before);
    const std::string file = p.file != nullptr ? dir / p.file : "";
    if (!file.empty()) {
      ASSERT_TRUE(tq_test::write_file(file, old_text));
    }

    // The pane's shell runs the program, then `stty -a` on the same
    // terminal, and stays.
    tmux.start("cd " + dir.path() + " && ulimit -c 0; echo before the program; env TQ_COM1=" +
               radio.device() + " " + TQ_TEST_BIN_DIR + "/" + p.name + " " + p.args +
               "; status=$?; stty -a > stty.out; (exit $status); " +
               tq_test::exit_status_to("exit") + "; sleep 60");
    if (p.answer != nullptr) {
      ASSERT_TRUE(tmux.wait_for(p.answer_when, 20)) << tmux.capture();
      tmux.send(p.answer);
    }
    if (p.then != nullptr) {
      ASSERT_TRUE(tmux.wait_for(p.then_when, 20)) << tmux.capture();
      tmux.send(p.then);
    }
    ASSERT_TRUE(tq_test::wait_until([&] {
      return read_text(log).find(p.under_way) != std::string::npos;
    })) << "the transfer did not begin\n"
        << tmux.capture() << read_text(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const int program = tmux.pane_program();
    ASSERT_GT(program, 0);
    kill(program, sig);
    ASSERT_TRUE(tq_test::wait_until([&] { return tq_test::read_exit_status(dir / "exit") >= 0; }))
        << "did not end\n"
        << tmux.capture();
    EXPECT_EQ(tq_test::read_exit_status(dir / "exit"), 128 + sig);

    // The terminal: canonical input with echo, the main screen.
    const std::vector<std::string> stty = words_of(read_text(dir / "stty.out"));
    EXPECT_TRUE(has_word(stty, "icanon")) << read_text(dir / "stty.out");
    EXPECT_TRUE(has_word(stty, "echo")) << read_text(dir / "stty.out");
    EXPECT_EQ(tmux.pane("#{alternate_on}"), "0");
    EXPECT_TRUE(tmux.contains("before the program")) << tmux.capture();
    if (p.said != nullptr) {
      // Its lines as the pane wrapped them, a space at the cut lost.
      auto unwrapped = [](std::string text) {
        text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == ' '; }),
                   text.end());
        return text;
      };
      EXPECT_NE(unwrapped(tmux.capture()).find(unwrapped(p.said)), std::string::npos)
          << tmux.capture();
    }

    // The serial device as it was; no "G9" after a transfer cut short.
    radio.expect_line_settings(before);
    const std::string events = read_text(log);
    EXPECT_EQ(events.find("G9", events.find(p.under_way)), std::string::npos) << events;

    // The old file whole, nothing beside it.
    std::vector<std::string> expected = {"exit", "stty.out", "sim.log"};
    if (!file.empty()) {
      EXPECT_EQ(read_text(file), old_text);
      expected.push_back(p.file);
    }
    std::vector<std::string> found = tq_test::directory_names(dir.path());
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, SignalInTransfer, ::testing::ValuesIn(PROGRAMS),
                         [](const ::testing::TestParamInfo<Program>& param_info) {
                           return std::string(param_info.param.name) +
                                  (param_info.param.then != nullptr ? "Write" : "");
                         });

}  // namespace
