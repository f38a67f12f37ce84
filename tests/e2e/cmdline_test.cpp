// Every program's command line as a user types it: help, version, unknown
// options, missing and extra arguments and "--". A usage error prints the
// synopsis on standard error and exits 2 before any port is opened or any
// file made.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "data/personality.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/radsim_process.h"

namespace {

using tq_test::read_text;

// Rows are filled by position, so a new field in the middle shifts each initializer in the table.
// The two text fields are matched differently: out must sit at the very start of standard output,
// while err may appear anywhere in standard error. Leaving either empty is a strict check that the
// stream stayed silent, not a way to skip it.
struct Case {
  std::string program;
  std::vector<std::string> args;
  int status;
  std::string out;   // standard output starts with this ("" = empty)
  std::string err;   // standard error holds this ("" = empty)
  std::string made;  // the one file the run may leave ("" = none)
  // Judged by whether the simulator's log grew during the run, since the program itself doesn't
  // report it.
  bool port_opened;
};

// The table is built on the first call by the lambda and kept for the life of the process, so the
// returned reference stays valid. Shared rows come first, then the rows particular to one program.
const std::vector<Case>& cases() {
  static const std::vector<Case> all = [] {
    std::vector<Case> list;
    // Nine programs times six rows gives 54 shared cases. A new program added here must meet all
    // six conventions.
    for (const char* p : {"radread", "radwrite", "radprint", "radmaint", "radsim", "radtext",
                          "radedit", "radhistory", "radfleet"}) {
      const std::string name = p;
      // The trailing space ends the program name, so a longer name that merely begins the same way
      // does not match.
      const std::string usage = "usage: " + name + " ";
      list.push_back({p, {"--help"}, 0, usage, "", "", false});
      list.push_back({p, {"-h"}, 0, usage, "", "", false});
      // The expected text stops before the version number, so a release does not need a change
      // here.
      list.push_back({p, {"--version"}, 0, name + " (ZAN TQ radio service suite) ", "", "", false});
      // The valid-looking operand does not rescue the run: the bad option is reported, and the
      // synopsis has to follow on the very next line.
      list.push_back({p,
                      {"--bogus", "x.tqp"},
                      2,
                      "",
                      name + ": unknown option '--bogus'\n" + usage,
                      "",
                      false});
      // The short form is refused, so -v is not a shorthand for --version.
      list.push_back({p, {"-v"}, 2, "", name + ": unknown option '-v'\n" + usage, "", false});
      // With two bad options the first one is the one named.
      list.push_back({p, {"-x", "-v"}, 2, "", name + ": unknown option '-x'\n", "", false});
    }
    // Status 2 marks a command line that is refused, status 1 a well-formed one whose file can't
    // be used. The pair "--", "-v" shows the difference: radread creates a file called -v and
    // exits 0, radwrite accepts the name but finds no such file and exits 1, and radmaint, which
    // takes no operands, exits 2. Messages that end in a newline pin the whole line, while those
    // without one leave the rest of the line open.
    const std::vector<Case> own = {
        {"radread", {}, 2, "", "radread: no personality-file given\nusage: radread ", "", false},
        {"radread", {"a.tqp", "b.tqp"}, 2, "", "radread: one personality-file only\n", "", false},
        {"radread", {"-p"}, 2, "", "radread: option '-p' needs an argument\n", "", false},
        {"radread",
         {"x.tqp", "--port"},
         2,
         "",
         "radread: option '--port' needs an argument\n",
         "",
         false},
        {"radread", {"--", "-v"}, 0, "", "radread: radio read into -v (0 channels)", "-v", true},
        {"radwrite", {}, 2, "", "radwrite: no personality-file given\nusage: radwrite ", "", false},
        {"radwrite", {"a.tqp", "b.tqp"}, 2, "", "radwrite: one personality-file only\n", "", false},
        {"radwrite", {"-p"}, 2, "", "radwrite: option '-p' needs an argument\n", "", false},
        {"radwrite",
         {"--", "-v"},
         1,
         "",
         "radwrite: -v does not exist; nothing written",
         "",
         false},
        {"radprint", {}, 2, "", "radprint: no personality-file given\nusage: radprint ", "", false},
        {"radprint",
         {"a.tqp", "b.txt", "c.txt"},
         2,
         "",
         "radprint: one personality-file and one output-file at most\n",
         "",
         false},
        {"radprint", {"--", "-v"}, 1, "", "radprint: cannot read personality file -v", "", false},
        {"radmaint",
         {"menu"},
         2,
         "",
         "radmaint: no arguments are taken\nusage: radmaint ",
         "",
         false},
        {"radmaint", {"--", "-v"}, 2, "", "radmaint: no arguments are taken\n", "", false},
        {"radmaint", {"--port"}, 2, "", "radmaint: option '--port' needs an argument\n", "", false},
        {"radsim", {}, 2, "", "radsim: no IMAGE given\nusage: radsim ", "", false},
        {"radsim", {"a.img", "b.img"}, 2, "", "radsim: only one IMAGE: b.img\n", "", false},
        {"radsim", {"--link"}, 2, "", "radsim: option '--link' needs an argument\n", "", false},
        {"radsim", {"--s", "a.img"}, 2, "", "radsim: option '--s' is ambiguous\n", "", false},
        {"radsim",
         {"--baud", "fast", "a.img"},
         2,
         "",
         "radsim: --baud needs a rate (0 = unpaced): fast\n",
         "",
         false},
        {"radtext", {}, 2, "", "radtext: no command given\nusage: radtext ", "", false},
        {"radtext",
         {"export", "a.tqp", "b.txt", "c.txt"},
         2,
         "",
         "radtext: wrong number of files\n",
         "",
         false},
        {"radtext",
         {"new", "--type"},
         2,
         "",
         "radtext: option '--type' needs an argument\n",
         "",
         false},
        {"radtext", {"check", "--", "-v"}, 1, "", "radtext: cannot read -v", "", false},
        {"radhistory", {"extra"}, 2, "", "radhistory: unknown command: extra\n", "", false},
        {"radhistory",
         {"--show"},
         2,
         "",
         "radhistory: option '--show' needs an argument\n",
         "",
         false},
        {"radfleet",
         {"plan.txt"},
         2,
         "",
         "radfleet: a plan and an assignment table are needed\nusage: radfleet ",
         "",
         false},
        {"radfleet", {"a", "b", "c"}, 2, "", "radfleet: too many arguments\n", "", false},
        {"radfleet",
         {"--compare", "--sheet", "out.html", "a", "b"},
         2,
         "",
         "radfleet: --compare reads the radios and writes nothing: not with --dry-run, --full, "
         "--sheet or --no-backup\n",
         "",
         false},
        {"radedit", {}, 2, "", "radedit: no file given\nusage: radedit ", "", false},
        {"radedit", {"a.txt", "b.txt"}, 2, "", "radedit: one file at a time\n", "", false},
        {"radedit", {"missing.txt"}, 1, "", "radedit: cannot read missing.txt: No such file", "", false},
        {"radedit",
         {"--type", "1", "--range", "VHF - 999", "n.txt"},
         2,
         "",
         "radedit: --range names no frequency range (0 to 10)\n",
         "",
         false},
        {"radfleet", {"--port"}, 2, "", "radfleet: option '--port' needs an argument\n", "", false},
        // The backup options, through every table that takes them.
        {"radread",
         {"--backup-dir=", "x.tqp"},
         2,
         "",
         "radread: --backup-dir needs a folder\n",
         "",
         false},
        {"radwrite",
         {"x.tqp", "--backup-dir"},
         2,
         "",
         "radwrite: option '--backup-dir' needs an argument\n",
         "",
         false},
        {"radmaint",
         {"--backup-dir", ""},
         2,
         "",
         "radmaint: --backup-dir needs a folder\n",
         "",
         false},
        {"radfleet",
         {"--backup-dir=", "a", "b"},
         2,
         "",
         "radfleet: --backup-dir needs a folder\n",
         "",
         false},
        {"radhistory",
         {"--backup-dir="},
         2,
         "",
         "radhistory: --backup-dir needs a folder\n",
         "",
         false},
        {"radread", {"--full", "x.tqp"}, 2, "", "radread: unknown option '--full'\n", "", false},
        {"radread", {"--force", "x.tqp"}, 2, "", "radread: unknown option '--force'\n", "", false},
        {"radmaint", {"--image", "x.img"}, 2, "", "radmaint: unknown option '--image'\n", "", false},
        {"radmaint", {"--force"}, 2, "", "radmaint: unknown option '--force'\n", "", false},
        {"radwrite",
         {"--image="},
         2,
         "",
         "radwrite: --image needs a backup image file\n",
         "",
         false},
        {"radwrite", {"--no-backup"}, 2, "", "radwrite: no personality-file given\n", "", false},
        // After "--" an option's name is a file.
        {"radread",
         {"--no-backup", "--", "--backup-dir"},
         0,
         "",
         "radread: radio read into --backup-dir (0 channels)",
         "--backup-dir",
         true},
    };
    list.insert(list.end(), own.begin(), own.end());
    return list;
  }();
  return all;
}

// Each argument gets a leading space, so the result can be appended straight to a program name. An
// empty argument shows up as nothing but its space: "--backup-dir", "" becomes " --backup-dir ".
std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += " " + a;
  return text;
}

// One simulated radio serves the whole table, while each row starts in an emptied working
// directory. A row must therefore not depend on files left by an earlier one.
TEST(CommandLine, EveryProgramFollowsTheConventions) {
  // The device, image and log live apart from the working directory, because that one is cleared
  // before each row and then listed to see what the program made.
  tq_test::TempDir radio_dir{"cmdline_radio."};
  tq_test::TempDir work{"cmdline_work."};
  ASSERT_TRUE(radio_dir.ok() && work.ok());
  tq_test::RadsimProcess radsim;
  // A rate of 0 leaves the line unpaced, so the rows that do read the radio finish quickly.
  ASSERT_TRUE(radsim.start({"--factory", "1,1", "--baud", "0"}, radio_dir / "com1",
                           radio_dir / "radio.img", radio_dir / "sim.log"));
  std::vector<std::string> env;
  // All four port variables name the same device, so a program that opens any of them reaches this
  // simulator and leaves a trace in its log. The / binds tighter than +, so the path is joined
  // before it is appended to the text.
  for (int n = 1; n <= 4; n++)
    env.push_back("TQ_COM" + std::to_string(n) + "=" + radio_dir / "com1");

  for (const Case& c : cases()) {
    SCOPED_TRACE(c.program + joined(c.args));
    // Without this, the -v file made by the radread row would still be there when the radwrite row
    // expects that -v does not exist.
    work.clear();
    // The log keeps growing over the whole table, so its size is taken just before the run and
    // compared afterwards.
    const size_t log_before = read_text(radio_dir / "sim.log").size();
    tq_test::Launch launch;
    launch.program = tq_test::bin_dir() + "/" + c.program;
    launch.args = c.args;
    launch.dir = work.path();
    launch.unset = {"TQ_COM"};
    launch.env = env;
    const tq_test::ProgramRun r = tq_test::run_program(launch);

    EXPECT_EQ(r.status, c.status) << r.err;
    // Searching backwards from position 0 can match at position 0 and nowhere else, which makes
    // this a prefix test.
    if (c.out.empty())
      EXPECT_EQ(r.out, "");
    else
      EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
    if (c.err.empty())
      EXPECT_EQ(r.err, "");
    else
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // The closing hint is checked here for each usage error, so the rows need not repeat it in
    // err.
    if (c.status == 2) {
      EXPECT_NE(r.err.find("Try '" + c.program + " --help' for more.\n"), std::string::npos)
          << r.err;
    }
    const std::vector<std::string> left = tq_test::directory_names(work.path());
    if (c.made.empty()) {
      // The message after << is evaluated when the check fails, which means left has an entry by
      // then; front() is not reached on an empty list.
      EXPECT_TRUE(left.empty()) << left.front();
    } else {
      // Comparing the whole list also catches a second file, such as a backup or a temporary left
      // beside the expected one.
      EXPECT_EQ(left, std::vector<std::string>{c.made});
      // A full-size file shows that the read was stored completely, not just that a file was
      // created.
      EXPECT_EQ(read_text(work / c.made).size(), static_cast<size_t>(PERS_SIZE));
    }
    const bool opened = read_text(radio_dir / "sim.log").size() != log_before;
    EXPECT_EQ(opened, c.port_opened) << "the radio was " << (opened ? "" : "not ") << "woken";
  }
}

// A radio image (a backup, 6144 bytes) where a personality goes is named
// as what it is, with the commands that take one; nothing is made, and the
// port is never opened (TQ_COM1 names no device).
TEST(CommandLine, ARadioImageWhereAPersonalityGoesIsNamed) {
  tq_test::TempDir work{"cmdline_work."};
  ASSERT_TRUE(work.ok());
  // The count constructor is needed to get 6144 zero bytes; a string literal would end at the
  // first one.
  const std::string image(6144, '\0');
  // The text is the same for each program; the name in front of it is added when the output is
  // checked.
  const std::string note =
      "radio.img is a 6144-byte radio memory image, not a personality file: radprint --service "
      "radio.img prints it, radwrite --image radio.img restores it into a radio, radtext diff "
      "compares it";
  // The first entry of command is the program and the rest are its arguments. radfleet reports
  // this with 7 where the others use 1. Its fleet.csv is not created, so the image has to be
  // noticed even though the second file is absent.
  const struct {
    std::vector<std::string> command;
    int status;
  } cases[] = {
      {{"radtext", "export", "radio.img", "out.txt"}, 1},
      {{"radtext", "import", "radio.img", "out.tqp"}, 1},
      {{"radtext", "check", "radio.img"}, 1},
      {{"radprint", "radio.img", "out.txt"}, 1},
      {{"radedit", "radio.img"}, 1},
      {{"radfleet", "radio.img", "fleet.csv"}, 7},
      {{"radwrite", "radio.img"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.command));
    work.clear();
    // Written after the clear, so each program gets a fresh image and no output from the one
    // before.
    ASSERT_TRUE(tq_test::write_file(work / "radio.img", image));
    tq_test::Launch launch;
    launch.program = tq_test::bin_dir() + "/" + c.command[0];
    launch.args.assign(c.command.begin() + 1, c.command.end());
    launch.dir = work.path();
    launch.unset = {"TQ_COM"};
    // The path lies in the working directory, where nothing of that name exists, so an attempt to
    // open the port would fail.
    launch.env = {"TQ_COM1=" + work / "no-such-device"};
    const tq_test::ProgramRun r = tq_test::run_program(launch);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.command[0] + ": " + note), std::string::npos) << r.err;
    // A failed open would be expected to name its device, so the path's absence from the messages
    // indicates that the program stopped at the file.
    EXPECT_EQ(r.err.find("no-such-device"), std::string::npos) << r.err;
    // The input must still be there, with no out.txt or out.tqp beside it.
    EXPECT_EQ(tq_test::directory_names(work.path()), std::vector<std::string>{"radio.img"});
  }
}

}  // namespace
