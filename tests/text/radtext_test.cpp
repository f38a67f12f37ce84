// radtext, and radwrite and radprint given a text, as a user runs them: the
// command line, files left as they were on every failure, and an edit end
// to end through the simulated radio.
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "data/personality.h"
#include "sim/sim.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/sim_radio.h"

namespace {

using tq_test::ProgramRun;
using tq_test::read_text;

// The programs run inside the test's temporary directory, so the example is named by a path from
// the source tree, while bare names such as vhf.txt mean files in that directory. The tests only
// read this file; those that need a copy to overwrite make one under the temporary directory.
const std::string EXAMPLE = std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.tqp";

// Googletest builds a new fixture for each TEST_F, so no test sees files another has made. run()
// gives status, standard output and standard error of a program started in the fixture's
// directory; out_of() gives only standard output and goes through a shell.
class RadtextTest : public ::testing::Test {
 protected:
  // Declared before dir, whose initializer calls tmp.path(); members are built in declaration
  // order, so swapping the two would read an object not yet constructed.
  tq_test::TempDir tmp{"radtext.", "/tmp"};
  const std::string dir = tmp.path();

  // TQ_COM is taken out of the environment so that a setting of the person running the tests
  // cannot reach the program. A test that needs a port passes TQ_COM1 through env.
  ProgramRun run(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& env = {}) {
    return tq_test::run_program({.program = tq_test::bin_dir() + "/" + program,
                                 .args = args,
                                 .dir = dir,
                                 .keys = "",
                                 .unset = {"TQ_COM"},
                                 .env = env});
  }
  // radtext's standard output, through the shell.
  std::string out_of(const std::string& args) {
    // The shell does not change into dir, so a file made by a test has to be given here with its
    // full path. Standard error is dropped and the exit status is not reported: a failed command
    // shows up only as missing or different text. The arguments are not quoted, so a space splits
    // them.
    return tq_test::shell(tq_test::bin_dir() + "/radtext " + args + " 2>/dev/null");
  }
};

TEST_F(RadtextTest, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;  // a piece of standard error
  };
  // Status 2 means the command line itself is wrong, status 1 that a well-formed command failed on
  // its file. The file x in the check and import rows never exists, yet 2 is expected: the options
  // are judged before a missing file is reported. The last row has the shape of a printed range
  // but numbers that match none.
  const Case cases[] = {
      {{}, 2, "usage: radtext export FILE [OUT]"},
      {{"--bogus"}, 2, "unknown option"},
      {{"export"}, 2, "wrong number of files"},
      {{"export", "a", "b", "c"}, 2, "wrong number of files"},
      {{"frobnicate", "a"}, 2, "unknown command frobnicate"},
      {{"new", "--type", "9", "--range", "0"}, 2, "--type names no radio type"},
      {{"new", "--type", "1"}, 2, "new needs --range"},
      {{"check", "--type", "1", "x"}, 2, "--type and --range belong to new"},
      {{"check", "missing.txt"}, 1, "cannot read missing.txt: No such file or directory"},
      {{"check", EXAMPLE}, 1, "is a binary file, not a personality text"},
      {{"export", dir}, 1, "Is a directory"},
      {{"check", "--channels", "t.csv", "x"}, 2, "--channels belongs to export and import"},
      {{"import", "--channels", "t.csv", "x"}, 2, "import --channels TABLE.csv takes PLAN and OUT"},
      {{"new", "--type", "1", "--range", "VHF - 500 - 174"}, 2, "--range names no frequency range"},
  };
  for (const Case& c : cases) {
    const ProgramRun r = run("radtext", c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
  }
  EXPECT_EQ(run("radtext", {"--help"}).status, 0);
  // out_of() discards standard error, so this also holds the version to standard output.
  EXPECT_NE(out_of("--version").find("radtext "), std::string::npos);
  // The directory began empty and none of the runs above may leave anything in it, not even the
  // refused new commands.
  EXPECT_EQ(tq_test::directory_names(dir), std::vector<std::string>{});
}

TEST_F(RadtextTest, ExportImportCheckAndNew) {
  ASSERT_EQ(run("radtext", {"export", EXAMPLE, "vhf.txt"}).status, 0);
  // With OUT named, the file has to hold the same bytes that export prints without it.
  EXPECT_EQ(read_text(dir + "/vhf.txt"), out_of("export " + EXAMPLE));
  const ProgramRun check = run("radtext", {"check", "vhf.txt"});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(
      out_of("check " + dir + "/vhf.txt"),
      dir + "/vhf.txt: 19 channels in 4 modes, RXN System (16 Key), range 1 (VHF 150 - 174)\n");
  // The round trip is compared byte for byte, so a field that the text form lost or rounded would
  // show here. The vhf.tqp made here is also the file the next steps try to overwrite.
  ASSERT_EQ(run("radtext", {"import", "vhf.txt", "vhf.tqp"}).status, 0);
  EXPECT_EQ(read_text(dir + "/vhf.tqp"), read_text(EXAMPLE));

  // Arguments the wrong way round destroy neither file.
  const std::string text = read_text(dir + "/vhf.txt");
  // Export now gets a text as its input and an existing binary as its output. The refusal comes
  // from what the output file already holds, not from its name.
  ProgramRun r = run("radtext", {"export", "vhf.txt", "vhf.tqp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("vhf.tqp holds a binary personality file; it is left as it is"),
            std::string::npos)
      << r.err;
  // The opposite mistake: a binary as the text to import, with the text as output. Both files are
  // compared afterwards, since a failed run must change neither its input nor its output.
  r = run("radtext", {"import", "vhf.tqp", "vhf.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_text(dir + "/vhf.txt"), text);
  EXPECT_EQ(read_text(dir + "/vhf.tqp"), read_text(EXAMPLE));

  // Type and range are given by name here and by number further down. The name has to resolve to
  // radio type 2, which the next check looks for in the written text.
  ASSERT_EQ(run("radtext", {"new", "--type", "RXN Scan (4 Key)", "--range", "806 - 870", "new.txt"})
                .status,
            0);
  EXPECT_NE(
      read_text(dir + "/new.txt").find("radio_type = { number = 2, name = \"RXN Scan (4 Key)\" }"),
      std::string::npos);
  EXPECT_NE(read_text(dir + "/new.txt").find("tx = 815.00000, rx = 860.00000"), std::string::npos);
  EXPECT_EQ(run("radtext", {"new", "-t", "1", "-r", "0", "new.txt"}).status,
            1);  // never replaces a file
  // The refused run above named this same file, so a passing check also shows that the first
  // new.txt is still a readable text.
  EXPECT_EQ(run("radtext", {"check", "new.txt"}).status, 0);
}

// A text the import takes but a radio would not give back as written: each
// value a warning at its line and column, errors under --strict.
TEST_F(RadtextTest, CheckWarnsOfWhatWouldNotReadBack) {
  // The edits below and the expected warnings go by line number in the example text. Adding or
  // removing a line there means renumbering both.
  std::vector<std::string> lines = tq_test::lines_of(
      read_text(std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.txt"));
  // Lines count from 1, as in the messages, and only the first match on the line is replaced.
  // ASSERT_NE leaves just this lambda when the text is not found; the test goes on, with the
  // failure recorded.
  auto edit = [&](int line, const std::string& from, const std::string& to) {
    std::string& l = lines[size_t(line - 1)];
    const size_t at = l.find(from);
    ASSERT_NE(at, std::string::npos) << line << ": " << l;
    l.replace(at, from.size(), to);
  };
  edit(12, "= 19", "= 21");
  edit(108, "ko = true", "ko = false");
  edit(103, "tx_guard = \"156.7\"", "tx_guard = \"I023\"");
  // Two values change on one line, and columns are counted in the edited text. The first value
  // starts at column 57; \"205\" with its quotes takes 5 columns, the comma and space 2,
  // \"rx_guard\" 8 and \" = \" 3, which puts the second at 57 + 18 = 75.
  edit(104, "tx_guard = \"156.7\", rx_guard = \"156.7\"", "tx_guard = \"205\", rx_guard = \"754\"");
  edit(106, "rx_guard = \"None\",", "rx_guard = \"300.0\",");
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  ASSERT_TRUE(tq_test::write_file(dir + "/plan.txt", text));

  const ProgramRun r = run("radtext", {"check", "plan.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(tq_test::lines_of(r.err),
            (std::vector<std::string>{
                "plan.txt:9:23: warning: programmed_date is kept in the file only",
                "plan.txt:10:23: warning: revision is kept in the file only",
                "plan.txt:12:23: warning: channel_count 21 does not match the 19 channels",
                "plan.txt:25:3: warning: radio text is kept in the file only",
                "plan.txt:81:24: warning: kostar.enabled has no effect without a channel whose "
                "ko = true",
                "plan.txt:103:57: warning: I023 is written as 023: the radio holds no inverted codes",
                "plan.txt:104:57: warning: 205 reads back as 135 (the same code word)",
                "plan.txt:104:75: warning: 754 reads back as 076 (the same code word)",
                "plan.txt:106:77: warning: 300.0 Hz is not a standard tone (the nearest is 254.1)",
            }));
  // The same text now fails: the count that does not match has turned from a warning into an
  // error, and the status from 0 into 1.
  const ProgramRun strict = run("radtext", {"check", "--strict", "plan.txt"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_NE(strict.err.find("plan.txt:12:23: error: channel_count 21"), std::string::npos);
  // check does not take this pair of options; 2 is the status for a wrong command line, not for a
  // faulty text.
  EXPECT_EQ(run("radtext", {"check", "--strict", "--porcelain", "plan.txt"}).status, 2);
  // What only the file keeps stays a warning: the example's radio text,
  // revision and date do not fail it.
  const ProgramRun kept = run(
      "radtext", {"check", "--strict", std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.txt"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_NE(kept.err.find(":25:3: warning: radio text is kept in the file only"), std::string::npos)
      << kept.err;
}

// The status follows the diff convention: 0 for no difference, 1 for differences, 2 for trouble.
// Scripts can so tell a changed plan from a comparison that did not take place.
TEST_F(RadtextTest, DiffSaysEachChangeAndExitsByTheOutcome) {
  const std::string text = read_text(std::string(TQ_TEST_SOURCE_DIR) + "/examples/vhf_system.txt");
  std::string changed = text;
  const size_t at = changed.find("= 1204");
  ASSERT_NE(at, std::string::npos);
  changed.replace(at, 6, "= 1205");
  ASSERT_TRUE(tq_test::write_file(dir + "/new.txt", changed));
  // Cutting tqp off the example's name and adding txt gives its text form beside it. A binary and
  // a text that describe the same personality count as equal and print nothing.
  const ProgramRun same = run("radtext", {"diff", EXAMPLE, EXAMPLE.substr(0, EXAMPLE.size() - 3) + "txt"});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "");
  const ProgramRun differ = run("radtext", {"diff", EXAMPLE, "new.txt"});
  EXPECT_EQ(differ.status, 1) << differ.err;
  EXPECT_EQ(differ.out, "kostar.id: 1204 -> 1205\n");
  // The porcelain form has one tab between key, old value and new value, without the arrow, so a
  // script can split it.
  EXPECT_EQ(run("radtext", {"diff", "--porcelain", EXAMPLE, "new.txt"}).out, "kostar.id\t1204\t1205\n");
  EXPECT_EQ(run("radtext", {"diff", EXAMPLE}).status, 2);
  // A missing file gives 2 here where check gives 1, because 1 already means that the two sides
  // differ.
  const ProgramRun missing = run("radtext", {"diff", EXAMPLE, "missing.txt"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("missing.txt: No such file"), std::string::npos) << missing.err;
}

// A whole image is compared, without what only the file keeps; a binary of
// any other size is refused by what it holds, whichever side it stands on,
// and nothing is printed.
TEST_F(RadtextTest, DiffTakesOnlyWholeFilesAndImages) {
  // The simulator fills this with a factory memory, used first as a whole image and then cut or
  // lengthened for the refusals below.
  static uint8_t memory[SIM_MEMORY_SIZE];
  ASSERT_EQ(sim_factory_memory(memory, 3, 1), 1);
  ASSERT_TRUE(tq_test::write_file(dir + "/radio.img", memory, sizeof memory));
  const ProgramRun whole = run("radtext", {"diff", EXAMPLE, "radio.img"});
  EXPECT_EQ(whole.status, 1) << whole.err;
  EXPECT_EQ(whole.err, "");
  EXPECT_NE(whole.out.find("mode 1 \"FIRE\" channel 1: tx "), std::string::npos) << whole.out;
  for (const char* kept : {"radio.programmed_date", "radio.revision", "radio.text"})
    EXPECT_EQ(whole.out.find(kept), std::string::npos) << kept << "\n" << whole.out;

  const std::string file = read_text(EXAMPLE);
  // The expected message below spells the personality size out as 14060. This stops the test early
  // if the example is not of the size the short and long cases are derived from.
  ASSERT_EQ(file.size(), size_t(PERS_SIZE));
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.img", ""},
      {"t6000.img", std::string(reinterpret_cast<const char*>(memory), 6000)},
      {"long.img", std::string(reinterpret_cast<const char*>(memory), sizeof memory) + '\0'},
      {"short.tqp", file.substr(0, PERS_SIZE - 1)},
      {"long.tqp", file + '\0'},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(tq_test::write_file(dir + "/" + c.name, c.bytes));
    // Each message gives the real size: 0, 6000, one byte over the image's 6144, and one byte
    // under and over 14060 (14059 and 14061). The near misses show that a size must match exactly.
    const std::string said = "radtext: cannot compare: " + std::string(c.name) + " holds " +
                             std::to_string(c.bytes.size()) +
                             " bytes: neither a personality file (14060) nor a radio image "
                             "(6144)\n";
    // The odd file stands first against a good image, then second against a good personality file.
    // The message must name the odd one both times.
    for (const auto& args : {std::vector<std::string>{"diff", c.name, "radio.img"},
                             std::vector<std::string>{"diff", EXAMPLE, c.name}}) {
      const ProgramRun r = run("radtext", args);
      EXPECT_EQ(r.status, 2) << c.name;
      EXPECT_EQ(r.err, said);
      EXPECT_EQ(r.out, "") << c.name;
    }
  }
}

// The channel table out and back; a table with a fault writes nothing and
// says where the fault is. A range as radprint prints it names the range.
TEST_F(RadtextTest, ChannelTablesAndRangeNames) {
  ASSERT_EQ(run("radtext", {"export", "--channels", "t.csv", EXAMPLE}).status, 0);
  // Import with a table takes three files: the table, the plan that supplies what the table does
  // not hold, and the output. With the plan the table came from, the result must equal that plan
  // byte for byte.
  const ProgramRun back = run("radtext", {"import", "--channels", "t.csv", EXAMPLE, "back.tqp"});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(read_text(dir + "/back.tqp"), read_text(EXAMPLE));

  std::string table = read_text(dir + "/t.csv");
  // 154.28000 MHz is exactly 123424 steps of 1.25 kHz; 100 Hz more falls between two steps. The
  // first match in the table is the one changed, and the fault must name its line and the column
  // rx.
  table.replace(table.find("154.28000"), 9, "154.28010");  // line 3
  ASSERT_TRUE(tq_test::write_file(dir + "/bad.csv", table));
  const ProgramRun bad = run("radtext", {"import", "--channels", "bad.csv", EXAMPLE, "out.tqp"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("bad.csv:3: rx: 154.28010 MHz is off the raster of range 1"),
            std::string::npos)
      << bad.err;
  EXPECT_EQ(access((dir + "/out.tqp").c_str(), F_OK), -1) << "written after a fault";

  // The range is given with its band in front, yet the text stores only the name 450 - 470.
  const ProgramRun made = run("radtext", {"new", "-t", "LOM Scan (4 Key)", "-r", "UHF - 450 - 470", "n.txt"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_NE(read_text(dir + "/n.txt").find("name = \"450 - 470\""), std::string::npos);
}

TEST_F(RadtextTest, ABadTextChangesNothingAnywhere) {
  std::string text = out_of("export " + EXAMPLE);
  // The 27 characters are the key, its padding and the old value. The value starts at column 24,
  // which is the column the messages below must name. Should the example lose this line, replace()
  // throws and the test fails here.
  text.replace(text.find("id                   = 1204"), 27, "id                   = 99999");
  ASSERT_TRUE(tq_test::write_file(dir + "/bad.txt", text));
  // Any content would do: it only has to be there unchanged after the failed import.
  ASSERT_TRUE(tq_test::write_file(dir + "/old.tqp", "old"));

  ProgramRun r = run("radtext", {"import", "bad.txt", "old.tqp"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.txt:88:24: error: kostar.id = 99999 is not allowed (0 to 16383)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_text(dir + "/old.tqp"), "old");

  r = run("radprint", {"bad.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bad.txt:88:24: error:"), std::string::npos) << r.err;

  // radwrite refuses before it opens the port (the device does not exist:
  // an open would say so).
  r = run("radwrite", {"bad.txt"}, {"TQ_COM1=" + dir + "/no-such-device", "TERM=dumb"});
  EXPECT_NE(r.err.find("bad.txt:88:24: error: kostar.id"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("radwrite: 1 error(s) in the personality text; nothing written"),
            std::string::npos);
  EXPECT_EQ(r.err.find("no-such-device"), std::string::npos) << r.err;
}

TEST_F(RadtextTest, RadprintPrintsATextAsItsFile) {
  ASSERT_EQ(run("radtext", {"export", EXAMPLE, "vhf.txt"}).status, 0);
  // The date is fixed so that both reports carry the same one, and the cd lets each report name
  // its file without the temporary path.
  const std::string from_text = tq_test::shell("cd " + dir + " && TQ_REPORT_DATE=2026-12-25 " +
                                               tq_test::bin_dir() + "/radprint vhf.txt");
  ASSERT_TRUE(tq_test::write_file(dir + "/vhf.tqp", read_text(EXAMPLE)));
  const std::string from_file = tq_test::shell("cd " + dir + " && TQ_REPORT_DATE=2026-12-25 " +
                                               tq_test::bin_dir() + "/radprint vhf.tqp");
  // Checked before the name is replaced: an empty report would make find() return npos and
  // replace() throw.
  ASSERT_FALSE(from_file.empty());
  // The same report but for the name of the file it was given.
  std::string expected = from_file;
  expected.replace(expected.find("Personality: vhf.tqp"), 20, "Personality: vhf.txt");
  EXPECT_EQ(from_text, expected);
  // A personality text as the second file is not replaced by a report.
  EXPECT_EQ(run("radprint", {"vhf.tqp", "vhf.txt"}).status, 1);
  EXPECT_EQ(read_text(dir + "/vhf.txt"), out_of("export " + EXAMPLE));
}

TEST_F(RadtextTest, AnotherUsersLinkIsNotFollowedByAnyOutput) {
  // Root writes into a shared folder where another user planted links.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to own files as another user";
  // World-writable with the sticky bit, as /tmp is: anyone may create names here, but only remove
  // their own.
  ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
  const std::string secret = dir + "/shadow";
  ASSERT_TRUE(tq_test::write_file(secret, "root's"));
  ASSERT_TRUE(tq_test::write_file(dir + "/vhf.txt", out_of("export " + EXAMPLE)));
  struct Case {
    const char* program;
    std::vector<std::string> args;
  };
  // Each command names out as its output, which is the planted link, so the refusal is checked for
  // export, import, new and a report alike.
  const Case cases[] = {
      {"radtext", {"export", EXAMPLE, "out"}},
      {"radtext", {"import", "vhf.txt", "out"}},
      {"radtext", {"new", "-t", "1", "-r", "0", "out"}},
      {"radprint", {EXAMPLE, "out"}},
  };
  // One link leads to a file that exists, the other to a name that does not, where a program that
  // followed it would create a file. Both targets are relative and resolve inside dir.
  for (const char* target : {"shadow", "not-yet"}) {
    unlink((dir + "/out").c_str());
    ASSERT_EQ(symlink(target, (dir + "/out").c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it and change shadow or fail
    // on not-yet.
    ASSERT_EQ(lchown((dir + "/out").c_str(), tq_test::NOBODY, tq_test::NOBODY), 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.program) + " " + c.args[0] + " through a link to " + target);
      const ProgramRun r = run(c.program, c.args);
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find(std::string("out is a link to ") + target +
                           ", and the link or that file belongs to another user"),
                std::string::npos)
          << r.err;
    }
  }
  EXPECT_EQ(read_text(secret), "root's");
  // The three names are shadow, vhf.txt and the link out; a fourth would be not-yet or a file left
  // over from a refused run.
  EXPECT_EQ(tq_test::directory_names(dir).size(), 3u) << "nothing made through the link";
}

// Export, change one receive frequency and one tone, write the text into the
// radio, read it back: the radio's personality differs in those values only.
TEST_F(RadtextTest, AnEditedTextThroughTheRadio) {
  tq_test::SimRadio radio;
  SimOptions options;
  sim_default_options(&options);
  options.baud = 0;
  static uint8_t memory[SIM_MEMORY_SIZE];
  ASSERT_EQ(sim_factory_memory(memory, 3, 1), 1);
  ASSERT_TRUE(radio.start(options, memory));
  const std::vector<std::string> env = {"TQ_COM1=" + std::string(radio.device()), "TERM=dumb"};

  const std::string original = out_of("export " + EXAMPLE);
  std::string edited = original;
  const std::string rx_from = "{ ch =  2, tx = 153.83000, rx = 154.28000";
  const std::string tone_from =
      "{ ch =  3, tx = 155.17500, rx = 155.17500, tx_guard = \"023\",   rx_guard = \"023\"";
  // Both pieces must be found before the edits, since replace() with npos would throw. They depend
  // on the column padding export writes.
  ASSERT_NE(edited.find(rx_from), std::string::npos);
  ASSERT_NE(edited.find(tone_from), std::string::npos);
  edited.replace(edited.find(rx_from), rx_from.size(), "{ ch =  2, tx = 153.83000, rx = 154.34000");
  edited.replace(
      edited.find(tone_from), tone_from.size(),
      "{ ch =  3, tx = 155.17500, rx = 155.17500, tx_guard = \"023\",   rx_guard = \"118.8\"");
  ASSERT_TRUE(tq_test::write_file(dir + "/original.txt", original));
  ASSERT_TRUE(tq_test::write_file(dir + "/edited.txt", edited));

  std::string read_back[2];
  const char* texts[2] = {"original.txt", "edited.txt"};
  // The unedited text goes through the radio first and the edited one after it. The two read-backs
  // are then compared with each other, not with the texts, so whatever the trip through the radio
  // changes on its own appears in both and does not count.
  for (int i = 0; i < 2; i++) {
    ProgramRun r = run("radwrite", {texts[i]}, env);
    ASSERT_NE(r.err.find("written to the radio and verified"), std::string::npos) << r.err;
    const std::string file = std::string("back") + char('0' + i) + ".tqp";
    r = run("radread", {file}, env);
    ASSERT_EQ(r.status, 0) << r.err;
    read_back[i] = out_of("export " + dir + "/" + file);
  }
  std::vector<std::string> a = tq_test::lines_of(read_back[0]), b = tq_test::lines_of(read_back[1]);
  // The lines are paired by index, so the counts must agree; otherwise one extra line would make
  // the rest look changed.
  ASSERT_EQ(a.size(), b.size());
  std::vector<std::string> changed;
  for (size_t i = 0; i < a.size(); i++)
    if (a[i] != b[i]) changed.push_back(b[i]);
  ASSERT_EQ(changed.size(), 2u) << read_back[1];
  EXPECT_NE(
      changed[0].find(
          "{ ch =  2, tx = 153.83000, rx = 154.34000, tx_guard = \"156.7\", rx_guard = \"156.7\""),
      std::string::npos)
      << changed[0];
  EXPECT_NE(changed[1].find("rx_guard = \"118.8\""), std::string::npos) << changed[1];
  // Neither read-back needs a [raw] section.
  EXPECT_EQ(read_back[1].find("[raw]"), std::string::npos);
}

}  // namespace
