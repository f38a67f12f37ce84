// Several benches on one history server, as a shop runs them: a fleet
// written on bench A is seen and restored on bench B from the images the
// server keeps, and a server that goes away in the middle of a run gets the
// rows when it is back, each once. Against simulated radios and the test
// run's own PostgreSQL server.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/image.h"
#include "sim/sim.h"
#include "tests/support/files.h"
#include "tests/support/pg.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_radio.h"

namespace {

using tq_test::lines_of;
using tq_test::ProgramRun;

// The line takes nothing more once the backup read is answered, until the
// test lets it go: a whole write (--full) that stays under way.
constexpr long BACKUP_READ = 1;

class ShopTest : public ::testing::Test {
 protected:
  tq_test::TempDir tmp{"shop_e2e.", "/tmp"};
  const std::string dir = tmp.path();
  const std::string plan = std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.tqp";
  std::string url;
  std::vector<std::unique_ptr<tq_test::SimRadio>> radios;
  std::vector<std::vector<uint8_t>> before;

  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    if (tq_test::pg_url().empty()) GTEST_SKIP() << tq_test::pg_missing();
    std::string error;
    url = tq_test::pg_new_database(&error);
    ASSERT_FALSE(url.empty()) << error;
    for (const char* name : {"radfleet", "radhistory", "radwrite"})
      ASSERT_TRUE(tq_test::copy_program(name, dir + "/" + name));
  }

  void serve(const std::vector<std::string>& serials, long hold_after_reads = 0) {
    for (const std::string& serial : serials) {
      std::vector<uint8_t> memory(SIM_MEMORY_SIZE);
      ASSERT_EQ(sim_factory_memory(memory.data(), 3, 1), 1);
      std::memcpy(memory.data() + IMAGE_SERIAL_NUMBER, serial.data(), serial.size());
      image_seal_all(*reinterpret_cast<RadioImage*>(memory.data()));
      SimOptions options;
      sim_default_options(&options);
      options.baud = 0;
      options.hold_after_reads = hold_after_reads;
      radios.push_back(std::make_unique<tq_test::SimRadio>());
      ASSERT_TRUE(radios.back()->start(options, memory.data()));
      before.push_back(memory);
    }
  }

  // A program of bench `bench` (its own backup folder), on the shop's server.
  tq_test::Launch launch(const std::string& bench, const char* program,
                         std::vector<std::string> args) {
    tq_test::Launch l;
    l.program = dir + "/" + program;
    args.insert(args.begin(), {"--backup-dir", dir + "/" + bench});
    l.args = args;
    l.dir = dir;
    l.unset = {"TQ_COM", "TQ_PST"};
    l.env = {"ZANTQ_HISTORY_URL=" + url};
    return l;
  }
  ProgramRun run(const std::string& bench, const char* program, std::vector<std::string> args) {
    return tq_test::run_program(launch(bench, program, std::move(args)));
  }

  tq_test::Launch fleet(const std::string& bench, const std::string& csv,
                        std::vector<std::string> args = {}) {
    EXPECT_TRUE(tq_test::write_file(dir + "/fleet.csv", csv));
    for (auto& radio : radios) args.insert(args.end(), {"--port", radio->device()});
    args.insert(args.end(), {plan, "fleet.csv"});
    return launch(bench, "radfleet", args);
  }

  std::vector<uint8_t> memory_of(size_t i) {
    std::vector<uint8_t> now(SIM_MEMORY_SIZE);
    radios[i]->stats(now.data());
    return now;
  }
};

TEST_F(ShopTest, AFleetWrittenOnOneBenchIsSeenAndRestoredOnAnother) {
  serve({"SN-1", "SN-2"});
  const ProgramRun a = tq_test::run_program(
      fleet("a", "radio_serial,serial,ko_star_id\nSN-1,NCF-E1,1\nSN-2,=2+5,2\n"));
  ASSERT_EQ(a.status, 0) << a.err;
  // Bench A's disk is gone: what bench B restores comes from the server.
  tq_test::shell("rm -rf " + tq_test::shell_quote(dir + "/a"));

  const ProgramRun listed = run("b", "radhistory", {"--serial", "NCF-E1"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const std::vector<std::string> rows = lines_of(listed.out);
  ASSERT_EQ(rows.size(), 1u) << listed.out;
  EXPECT_NE(rows[0].find("\tSN-1 -> NCF-E1\t"), std::string::npos) << rows[0];
  EXPECT_EQ(run("b", "radhistory", {"--serial", "SN-1"}).out, listed.out) << "before or after";
  const ProgramRun exported = run("b", "radhistory", {"export", "--csv", "--serial", "=2+5"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_NE(exported.out.find(",'=2+5,"), std::string::npos) << exported.out;

  // The radio's memory as bench A read it before the fleet wrote it, back
  // on bench B: the same radio under its new serial number, asked nothing.
  const std::string id = rows[0].substr(0, rows[0].find('\t'));
  const ProgramRun restored =
      run("b", "radhistory", {"restore", id, "--yes", "-p", radios[0]->device()});
  EXPECT_EQ(restored.status, 0) << restored.out << restored.err;
  EXPECT_TRUE(memory_of(0) == before[0]) << restored.err;
  EXPECT_EQ(restored.err.find("serial number differs"), std::string::npos) << restored.err;

  const ProgramRun verified = run("b", "radhistory", {"verify"});
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
  EXPECT_NE(verified.out.find("3 rows: every row fits"), std::string::npos) << verified.out;
}

TEST_F(ShopTest, TheServerAwayMidRunGetsTheRowsWhenBackEachOnce) {
  // A server of this test's own, to stop and start again.
  const std::string state = dir + "/server";
  ASSERT_EQ(tq_test::pg_server("start", state), 0);
  url = tq_test::read_text(state + "/url");
  url.erase(url.find_last_not_of('\n') + 1);
  struct Stop {
    std::string state;
    ~Stop() { tq_test::pg_server("stop", state); }
  } stop{state};

  serve({"SN-1", "SN-2"}, BACKUP_READ);
  tq_test::Launch l = fleet("a", "radio_serial,ko_star_id\nSN-1,1\nSN-2,2\n", {"--full"});
  // Once both writes are under way the server goes, then the lines go on.
  bool released = false;
  l.watch = [&](const std::string& err) {
    if (released) return;
    for (auto& radio : radios)
      if (err.find(radio->device() + std::string(": writing\n")) == std::string::npos) return;
    tq_test::pg_server("pause", state);
    for (auto& radio : radios) sim_server_release(&radio->server());
    released = true;
  };
  const ProgramRun r = tq_test::run_program(l);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("2 radios: 2 programmed and verified"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("not added to the service history"), std::string::npos) << r.err;

  ASSERT_EQ(tq_test::pg_server("resume", state), 0);
  for (int contact = 0; contact < 2; ++contact) {
    const ProgramRun listed = run("a", "radhistory", {});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(lines_of(listed.out).size(), 2u) << contact << ": each row once\n" << listed.out;
    EXPECT_EQ(listed.err, "") << "nothing waits any more";
  }
  const ProgramRun verified = run("a", "radhistory", {"verify"});
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
}

}  // namespace
