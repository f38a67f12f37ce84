// radread on a real terminal (tmux): the stand-by box of the read shows a
// progress bar whose percentage only ever moves forward, and the outcome
// line is on the terminal once the screen is restored.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim.h"
#include "tests/support/files.h"
#include "tests/support/tmux_session.h"

namespace {

// The percentage shown in the pane ("NNN%" on the box row), or -1.
int shown_percent(const std::string& pane) {
  const size_t at = pane.find('%');
  if (at == std::string::npos || at < 3) return -1;
  return std::atoi(pane.substr(at - 3, 3).c_str());
}

TEST(RadreadInTmux, ProgressMovesAndTheOutcomeStays) {
  if (!tq_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  const char* bin = std::getenv("TQ_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  const tq_test::TempDir dir("radread_tmux.", "/tmp");
  ASSERT_TRUE(dir.ok());
  tq_test::TmuxSession tmux("radread_test");

  uint8_t memory[SIM_MEMORY_SIZE];
  ASSERT_EQ(sim_factory_memory(memory, 1, 3), 1);
  SimOptions options;
  sim_default_options(&options);
  options.baud = 19200;  // a read of about 6.4 s
  static SimServer server;
  ASSERT_EQ(sim_server_open(&server, &options, memory), 1);
  ASSERT_EQ(sim_server_start(&server), 1);

  tmux.start("cd " + dir.path() + " && TQ_COM1=" + server.slave_path + " " + bin +
             "/radread radio.pf; sleep 30");

  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  std::vector<int> changes;  // the percentages shown, each once
  std::string pane;
  while (clock::now() - start < std::chrono::seconds(30)) {
    pane = tmux.capture();
    if (pane.find("radread: radio read into radio.pf") != std::string::npos) break;
    const int percent = shown_percent(pane);
    if (percent >= 0 && (changes.empty() || changes.back() != percent)) changes.push_back(percent);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  tmux.kill_server();
  sim_server_stop(&server);
  sim_server_close(&server);
  struct stat info;
  const bool stored = stat((dir / "radio.pf").c_str(), &info) == 0 && info.st_size == 14060;

  EXPECT_NE(pane.find("radread: radio read into radio.pf"), std::string::npos) << pane;
  EXPECT_TRUE(stored);
  ASSERT_GE(changes.size(), 6u) << "the percentage hardly moved";
  for (size_t i = 1; i < changes.size(); ++i) EXPECT_GT(changes[i], changes[i - 1]) << "in order";
}

}  // namespace
