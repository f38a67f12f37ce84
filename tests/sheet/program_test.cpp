// The sheets from the command line: radprint --service and radhistory
// sheet, what they write and what they refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backup/history.h"
#include "tests/sheet/fixture.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"

namespace {

using tq_test::read_text;

// Runs the built programs as a user would and checks exit status, error text and the files left
// behind. SetUp lays out a before and an after image plus three files that are not images, and run
// starts a program inside that directory, so the tests can use short relative names. The tests
// expect status 1 when a file or row cannot be used and 2 when the arguments do not fit together.
class SheetPrograms : public ::testing::Test {
 protected:
  tq_test::TempDir tmp{"sheet_programs."};
  // Members are initialised in the order they are declared, so this must stay below `tmp`.
  const std::string dir = tmp.path();

  void SetUp() override {
    ASSERT_TRUE(tmp.ok());
    RadioImage image;
    ASSERT_TRUE(sheet_fixture::small_radio(image, "417RXN2093"));
    ASSERT_TRUE(tq_test::write_file(dir + "/before.img", image.bytes, sizeof image.bytes));
    // Raises the middle high-power point from 80 to 84. No channel byte changes, so the report
    // must count 1 tracking point and 0 channel levels.
    image.bytes[6119] = 0x84;
    ASSERT_TRUE(tq_test::write_file(dir + "/after.img", image.bytes, sizeof image.bytes));
    ASSERT_TRUE(tq_test::write_file(dir + "/short.img", std::string(100, 'x')));
    // This file and the notes below are targets that -o must refuse to overwrite; their contents
    // are compared again at the end of the test.
    ASSERT_TRUE(tq_test::write_file(dir + "/radio.tqp", std::string(14060, '\0')));
    ASSERT_TRUE(tq_test::write_file(dir + "/notes.txt", "Customer: wants channel 3 louder\n"));
  }

  tq_test::ProgramRun run(const std::string& program, std::vector<std::string> args) {
    tq_test::Launch launch;
    launch.program = tq_test::bin_dir() + "/" + program;
    launch.args = args;
    launch.dir = dir;
    return tq_test::run_program(launch);
  }
};

TEST_F(SheetPrograms, RadprintWritesTheServiceReportAndRefusesWhatIsNotAnImage) {
  tq_test::ProgramRun r =
      run("radprint", {"--service", "after.img", "--before", "before.img", "-o", "report.html"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = read_text(dir + "/report.html");
  EXPECT_NE(page.find("Radio 417RXN2093"), std::string::npos);
  EXPECT_NE(page.find("1 tracking point and 0 channel levels"), std::string::npos);

  // The order matters for report.html: the run above has already written a sheet there, so this
  // one tests replacing it. The no/such entry needs a directory that does not exist.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string said;
  } cases[] = {
      {{"--service", "short.img", "-o", "x.html"},
       1,
       "radprint: short.img is not a 6144-byte radio image"},
      {{"--service", "none.img", "-o", "x.html"},
       1,
       "radprint: cannot read radio image none.img: No such file or directory"},
      {{"--service", "after.img", "-o", "radio.tqp"},
       1,
       "radprint: radio.tqp is not a sheet of this suite; it is left as it is"},
      {{"--service", "after.img", "-o", "notes.txt"},
       1,
       "radprint: notes.txt is not a sheet of this suite; it is left as it is"},
      {{"--service", "after.img", "-o", "report.html"}, 0, ""},  // a sheet of ours is replaced
      {{"--service", "after.img", "-o", "no/such/x.html"},
       1,
       "radprint: cannot write no/such/x.html: No such file or directory"},
      {{"--service", "after.img", "--before", "before.img"},
       2,
       "--before goes with a page: give -o PAGE.html"},
      {{"--service", "after.img", "out.txt", "-o", "x.html"},
       2,
       "-o writes the page: no output-file beside it"},
      {{"radio.tqp", "-o", "x.html"}, 2, "--before and -o go with --service"},
  };
  for (const auto& c : cases) {
    r = run("radprint", c.args);
    EXPECT_EQ(r.status, c.status) << c.said;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  // Read after all the runs, so that a refusal which had already emptied or cut the file would be
  // caught, not just a wrong message.
  EXPECT_EQ(read_text(dir + "/radio.tqp"), std::string(14060, '\0'));
  EXPECT_EQ(read_text(dir + "/notes.txt"), "Customer: wants channel 3 louder\n");
}

TEST_F(SheetPrograms, RadhistoryWritesTheJobSheetOfARow) {
  // No id is set: the backup directory is new, so the row added is expected to be number 1, the
  // one asked for below.
  HistoryRow row;
  row.time = "2026-12-31T10:00:00Z";
  row.program = "radwrite";
  row.operation = "write";
  row.serial = "417RXN2093";
  row.outcome = "written to the radio and verified";
  // Nothing in this test writes that image, so the sheet has to be made from the history row
  // alone.
  row.backup = dir + "/backups/417RXN2093/a.img";
  std::string message;
  ASSERT_TRUE(history_add(dir + "/backups", row, &message)) << message;

  tq_test::ProgramRun r =
      run("radhistory", {"--backup-dir", dir + "/backups", "sheet", "1", "-o", "job.html"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = read_text(dir + "/job.html");
  for (const char* text :
       {"History row 1", "417RXN2093", "written to the radio and verified", "radwrite --image "})
    EXPECT_NE(page.find(text), std::string::npos) << text;

  // The history holds one row, which makes operation 2 a number that is well formed but absent,
  // status 1. The others are wrong usage, status 2. The first message is matched up to the
  // directory, whose name differs from run to run.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string said;
  } cases[] = {
      {{"sheet", "2", "-o", "x.html"}, 1, "radhistory: no operation 2 in "},
      {{"sheet", "1"}, 2, "sheet writes a page: give -o OUT.html"},
      {{"sheet", "one", "-o", "x.html"}, 2, "sheet takes an operation number: one"},
      {{"-o", "x.html"}, 2, "-o goes with sheet"},
  };
  for (const auto& c : cases) {
    // The backup directory goes before each case's own arguments, so every run reads the history
    // made above and not the user's own.
    std::vector<std::string> args = {"--backup-dir", dir + "/backups"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    r = run("radhistory", args);
    EXPECT_EQ(r.status, c.status) << c.said;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

}  // namespace
